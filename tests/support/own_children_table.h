#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux/linux_process_table.h"
#include "platform/process_table.h"

namespace ovelin::testing {

// The real process list narrowed to the living children of this test process, so that an aria2
// started by another program (or another test) is never taken for this test's download.
class OwnChildrenTable : public platform::ProcessTable {
  public:
    std::vector<platform::ProcessEntry> snapshot() const override;
    bool terminate(std::uint32_t id) override { return m_real.terminate(id); }

  private:
    platform::LinuxProcessTable m_real;
};

}  // namespace ovelin::testing
