#pragma once

#include <string>

#include "platform/process_table.h"

namespace ovelin::platform {

// The processes of /proc, in ascending id order. A process's executable name is the file name of
// its /proc/PID/exe link; when that cannot be read (another user's process), the file name of its
// first argument, then its command name. Ended processes that wait to be reaped are left out.
class LinuxProcessTable : public ProcessTable {
  public:
    // `procRoot` is "/proc" except in tests.
    explicit LinuxProcessTable(std::string procRoot = "/proc");

    std::vector<ProcessEntry> snapshot() const override;
    // Sends SIGTERM, so that the process can still save its state (aria2 writes its control file
    // and exits within a second). False for an id that has ended, even if not yet reaped.
    bool terminate(std::uint32_t id) override;

  private:
    std::string m_proc;
};

}  // namespace ovelin::platform
