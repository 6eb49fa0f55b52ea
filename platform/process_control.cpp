#include "platform/process_control.h"

namespace ovelin::platform {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::uint32_t FindProcessId(const ProcessTable& table, std::string_view name) {
    for (const ProcessEntry& entry : table.snapshot())
        if (sameIgnoringCase(entry.executableName, name)) return entry.id;
    return 0;
}

bool IsProcessRunning(const ProcessTable& table, std::string_view name) {
    return FindProcessId(table, name) != 0;
}

bool TerminateProcessById(ProcessTable& table, std::uint32_t id) {
    return id != 0 && table.terminate(id);
}

}  // namespace ovelin::platform
