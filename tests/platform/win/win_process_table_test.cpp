// The process table of the test's own Wine prefix (its own wineserver: no other program's
// processes are seen).
#include "platform/win/win_process_table.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/process_control.h"

namespace ovelin::platform {
namespace {

bool listed(const WinProcessTable& table, std::uint32_t id) {
    const auto entries = table.snapshot();
    return std::any_of(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.id == id; });
}

TEST(WinProcessTable, FindsAndEndsAProcessByName) {
    WinProcessTable table;
    // The test itself is there, under its file name.
    const auto entries = table.snapshot();
    const auto self = std::find_if(entries.begin(), entries.end(),
                                   [](const ProcessEntry& e) { return e.id == ::GetCurrentProcessId(); });
    ASSERT_NE(self, entries.end());
    EXPECT_EQ(self->executableName, "platform_win_win_process_table_test.exe");

    // A child that waits on its input until it is ended: the command interpreter's "pause".
    wchar_t system[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::wstring program = std::wstring(system) + L"\\cmd.exe";
    std::wstring command = L"cmd.exe /c pause";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 0));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &child));
    ::CloseHandle(read);
    ::CloseHandle(child.hThread);

    EXPECT_TRUE(IsProcessRunning(table, "CMD.EXE"));  // letter case is ignored
    EXPECT_EQ(FindProcessId(table, "Cmd.Exe"), child.dwProcessId);
    EXPECT_FALSE(IsProcessRunning(table, "Kwuaria2c.exe"));
    EXPECT_EQ(FindProcessId(table, "Kwuaria2c.exe"), 0u);

    ASSERT_TRUE(TerminateProcessById(table, child.dwProcessId));
    ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u);
    // Ended: a second request is refused, and the name is gone from the table.
    EXPECT_FALSE(TerminateProcessById(table, child.dwProcessId));
    EXPECT_FALSE(listed(table, child.dwProcessId));
    EXPECT_FALSE(table.terminate(0));
    ::CloseHandle(child.hProcess);
    ::CloseHandle(write);
}

}  // namespace
}  // namespace ovelin::platform
