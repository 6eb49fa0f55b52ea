#include "platform/win/win_process_table.h"

// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include "platform/win/wide_text.h"

namespace ovelin::platform {

std::vector<ProcessEntry> WinProcessTable::snapshot() const {
    std::vector<ProcessEntry> entries;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return entries;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // szExeFile ends at its first zero, and never past its 260 units.
        const std::wstring_view name(entry.szExeFile, ::wcsnlen(entry.szExeFile, MAX_PATH));
        entries.push_back({static_cast<std::uint32_t>(entry.th32ProcessID), win::Narrow(name)});
    }
    ::CloseHandle(snapshot);
    return entries;
}

bool WinProcessTable::terminate(std::uint32_t id) {
    if (id == 0) return false;
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return false;
    // An ended process whose handle someone still holds can be opened: it is no longer running.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    const bool ended = running && ::TerminateProcess(process, 0) != 0;
    ::CloseHandle(process);
    return ended;
}

}  // namespace ovelin::platform
