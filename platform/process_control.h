#pragma once

#include <cstdint>
#include <string_view>

#include "platform/process_table.h"

namespace ovelin::platform {

// True when some running process has the executable file name `name` (ASCII case ignored).
bool IsProcessRunning(const ProcessTable& table, std::string_view name);
// The id of the first such process in snapshot order; 0 when there is none.
std::uint32_t FindProcessId(const ProcessTable& table, std::string_view name);
// Asks process `id` to end; true when the request was delivered. False for 0 or an ended process.
bool TerminateProcessById(ProcessTable& table, std::uint32_t id);

}  // namespace ovelin::platform
