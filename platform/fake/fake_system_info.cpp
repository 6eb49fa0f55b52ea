#include "platform/fake/fake_system_info.h"

namespace ovelin::platform {

FakeSystemInfo FakeSystemInfo::make(bool is64Bit, std::string interpreter, std::string version,
                                    std::string build) {
    FakeSystemInfo info;
    info.m_is64Bit = is64Bit;
    info.m_interpreterVersion = std::move(interpreter);
    info.m_currentVersion = std::move(version);
    info.m_currentBuild = std::move(build);
    info.m_programDirectory = "C:\\Program Files\\Ovelin";
    info.m_workDirectory = "C:\\Windows\\Temp";
    return info;
}

// Interpreter file versions as cmd.exe reports them; CurrentVersion/CurrentBuild as the registry
// holds them (Windows 10 keeps "6.3" there).
FakeSystemInfo FakeSystemInfo::windowsXp32() {
    return make(false, "5.1.2600.5512", "5.1", "2600");
}
FakeSystemInfo FakeSystemInfo::windowsVista32() {
    return make(false, "6.0.6002.18005", "6.0", "6002");
}
FakeSystemInfo FakeSystemInfo::windows7Rtm32() {
    return make(false, "6.1.7600.16385", "6.1", "7600");
}
FakeSystemInfo FakeSystemInfo::windows10_32() {
    return make(false, "10.0.19041.1", "6.3", "19041");
}
FakeSystemInfo FakeSystemInfo::windows10_64() {
    return make(true, "10.0.19041.1", "6.3", "19041");
}

}  // namespace ovelin::platform
