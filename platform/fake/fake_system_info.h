#pragma once

#include <string>
#include <utility>

#include "platform/system_info.h"

namespace ovelin::platform {

// System facts set by a test. The presets reproduce the Windows releases the rules distinguish.
class FakeSystemInfo : public SystemInfo {
  public:
    FakeSystemInfo() = default;

    static FakeSystemInfo windowsXp32();     // 5.1.2600, 32-bit
    static FakeSystemInfo windowsVista32();  // 6.0.6002, 32-bit
    static FakeSystemInfo windows7Rtm32();   // 6.1.7600 (Windows 7 RTM), 32-bit
    static FakeSystemInfo windows10_32();    // 10.0.19041, 32-bit
    static FakeSystemInfo windows10_64();    // 10.0.19041, 64-bit

    bool is64BitOs() const override { return m_is64Bit; }
    std::string commandInterpreterVersion() const override { return m_interpreterVersion; }
    std::string programDirectory() const override { return m_programDirectory; }
    std::string workDirectory() const override { return m_workDirectory; }
    std::string windowsCurrentVersion() const override { return m_currentVersion; }
    std::string windowsCurrentBuild() const override { return m_currentBuild; }

    void setIs64BitOs(bool value) { m_is64Bit = value; }
    void setCommandInterpreterVersion(std::string value) { m_interpreterVersion = std::move(value); }
    void setProgramDirectory(std::string value) { m_programDirectory = std::move(value); }
    void setWorkDirectory(std::string value) { m_workDirectory = std::move(value); }
    void setWindowsVersion(std::string currentVersion, std::string currentBuild) {
        m_currentVersion = std::move(currentVersion);
        m_currentBuild = std::move(currentBuild);
    }

  private:
    static FakeSystemInfo make(bool is64Bit, std::string interpreter, std::string version, std::string build);

    bool m_is64Bit = false;
    std::string m_interpreterVersion;
    std::string m_programDirectory;
    std::string m_workDirectory;
    std::string m_currentVersion;
    std::string m_currentBuild;
};

}  // namespace ovelin::platform
