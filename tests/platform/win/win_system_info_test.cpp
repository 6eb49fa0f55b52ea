// System facts of the test's own Wine prefix (the release-dependent ones are in
// windows_release_check.cpp, run once per release).
#include "platform/win/win_system_info.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "platform/win/win_file_system.h"

namespace ovelin::platform {
namespace {

TEST(WinSystemInfo, WorkDirectoryIsTheWindowsDirectorysTemp) {
    WinSystemInfo system;
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string windows = WinSystemInfo::windowsDirectory();
    EXPECT_EQ(windows.size(), length);
    EXPECT_EQ(system.workDirectory(), windows + "\\Temp");
    EXPECT_EQ(system.workDirectory(), "C:\\windows\\Temp");  // where a Wine prefix keeps Windows
    WinFileSystem fileSystem;
    EXPECT_TRUE(fileSystem.isDirectory(system.workDirectory()));
}

TEST(WinSystemInfo, ProgramDirectoryAndWidth) {
    WinSystemInfo system;
    wchar_t buffer[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, buffer, MAX_PATH), 0u);
    const std::string directory = system.programDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), '\\');
    WinFileSystem fileSystem;
    EXPECT_TRUE(fileSystem.isDirectory(directory));
    EXPECT_TRUE(fileSystem.exists(directory + "\\platform_win_win_system_info_test.exe"));
    EXPECT_TRUE(system.is64BitOs());  // a 64-bit program runs only on 64-bit Windows
}

// Wine's own cmd.exe carries no version resource (on Windows it does), so the reading of a file
// version is shown on a system file that has one.
TEST(WinSystemInfo, FileVersionOfASystemFile) {
    wchar_t buffer[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryW(buffer, MAX_PATH), 0u);
    std::string system32;
    for (const wchar_t* p = buffer; *p != 0; ++p) system32 += static_cast<char>(*p);
    const std::string version = WinSystemInfo::fileVersion(system32 + "\\kernel32.dll");
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(WinSystemInfo::fileVersion(system32 + "\\no-such-file.dll"), "");
    EXPECT_EQ(WinSystemInfo::fileVersion(""), "");
    EXPECT_TRUE(
        std::regex_match(WinSystemInfo().commandInterpreterVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
}

}  // namespace
}  // namespace ovelin::platform
