#pragma once

#include <string>

#include "platform/system_info.h"

namespace ovelin::platform {

// System facts on Windows.
class WinSystemInfo : public SystemInfo {
  public:
    // The machine's own architecture is AMD64 or IA64: IsWow64Process2's native machine where
    // the system has that call (Windows 10 1511 and later), else GetNativeSystemInfo.
    bool is64BitOs() const override;
    // The file version of cmd.exe in the system folder ("10.0.19041.1"). Where that file carries
    // no version (Wine's own cmd.exe has none), the system's version from RtlGetVersion with a
    // zero revision ("6.1.7601.0"): the same release the file version would name.
    std::string commandInterpreterVersion() const override;
    std::string programDirectory() const override;
    // The Windows directory followed by "\\Temp" (not created here).
    std::string workDirectory() const override;
    // "CurrentVersion" and "CurrentBuild" of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion,
    // 64-bit view; empty when missing.
    std::string windowsCurrentVersion() const override;
    std::string windowsCurrentBuild() const override;

    // The four-part file version of a file's version resource; empty when it has none.
    static std::string fileVersion(const std::string& path);
    // GetWindowsDirectoryW, without a trailing separator.
    static std::string windowsDirectory();
};

}  // namespace ovelin::platform
