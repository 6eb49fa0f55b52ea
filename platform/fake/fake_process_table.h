#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/process_table.h"

namespace ovelin::platform {

// A process list set by a test. terminate() removes the process and records its id.
class FakeProcessTable : public ProcessTable {
  public:
    std::vector<ProcessEntry> snapshot() const override { return m_processes; }
    bool terminate(std::uint32_t id) override;

    // Appends a process (snapshot order is the order of adding).
    void add(std::uint32_t id, std::string executableName) {
        m_processes.push_back({id, std::move(executableName)});
    }
    void clear() { m_processes.clear(); }
    const std::vector<std::uint32_t>& terminated() const { return m_terminated; }

  private:
    std::vector<ProcessEntry> m_processes;
    std::vector<std::uint32_t> m_terminated;
};

}  // namespace ovelin::platform
