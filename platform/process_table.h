#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovelin::platform {

struct ProcessEntry {
    std::uint32_t id = 0;
    std::string executableName;  // file name only, no directory
};

// The system's running processes.
class ProcessTable {
  public:
    virtual ~ProcessTable() = default;

    // A fresh snapshot in the system's order.
    virtual std::vector<ProcessEntry> snapshot() const = 0;
    // Asks the process to end (it may still write its state); true when the request was delivered.
    virtual bool terminate(std::uint32_t id) = 0;
};

}  // namespace ovelin::platform
