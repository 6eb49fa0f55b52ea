#pragma once

#include "platform/process_table.h"

namespace ovelin::platform {

// The system's processes from a Toolhelp snapshot, in its order; names are the executable file
// names (szExeFile) in UTF-8.
class WinProcessTable : public ProcessTable {
  public:
    std::vector<ProcessEntry> snapshot() const override;
    // Ends the process at once (TerminateProcess, exit code 0). A Windows console program cannot
    // be sent a polite request from outside, so callers that want aria2 to save its state ask
    // aria2 itself first (its JSON-RPC shutdown) and come here only after their stop limit.
    // False for 0, for an id that has ended and for a process this user may not end.
    bool terminate(std::uint32_t id) override;
};

}  // namespace ovelin::platform
