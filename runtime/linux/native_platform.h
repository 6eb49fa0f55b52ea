#pragma once

// The platform services the composition root and the command line build on Linux.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/curl/curl_file_size_probe.h"
#include "platform/curl/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/linux_volumes.h"
#include "platform/linux/xdg_directories.h"
#include "runtime/work_dir.h"

namespace ovelin::runtime::native {

using SystemInfo = platform::LinuxSystemInfo;
using FileSystem = platform::LinuxFileSystem;
using HttpClient = platform::CurlHttpClient;
using FileSizeProbe = platform::CurlFileSizeProbe;
using ProcessTable = platform::LinuxProcessTable;
using Volumes = platform::LinuxVolumes;
using SettingsStore = platform::FileSettingsStore;

inline constexpr char kSeparator = '/';

// The drives as this machine's mount table and sysfs show them, or as a test's own do (each one
// given or empty).
inline Volumes MakeVolumes(const std::string& mountTable = {}, const std::string& sysRoot = {}) {
    return Volumes(mountTable.empty() ? Volumes::kMountTable : mountTable,
                   sysRoot.empty() ? Volumes::kSysRoot : sysRoot);
}
inline SettingsStore MakeSettingsStore(const platform::SystemInfo& system) {
    return SettingsStore(system);
}
// The aria2 copied into the work folder at every start: the installed aria2c (OVELIN_ARIA2C,
// else the first on PATH); empty when there is none.
inline std::string DefaultAria2Source() {
    return FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
}

// HOME when it is an absolute path, else none: the folders below are not guessed without one.
inline std::string AbsoluteHome(const char* home) {
    return home != nullptr && home[0] == '/' ? home : "";
}

// The folder of what the user keeps (the download history): $XDG_DATA_HOME/ovelin-store (default
// ~/.local/share/ovelin-store); empty without a usable home.
inline std::string DefaultDataFolder() {
    const std::string base =
        platform::xdg::DataHome(std::getenv("XDG_DATA_HOME"), AbsoluteHome(std::getenv("HOME")));
    return base.empty() ? std::string() : base + "/ovelin-store";
}

// The configuration folders after the program's own (ConfigFolders): the user's, $XDG_CONFIG_HOME
// (default ~/.config), then the system's, each folder of $XDG_CONFIG_DIRS (default /etc/xdg).
// Null values are unset variables.
inline std::vector<std::string> ConfigBases(const char* xdgConfigHome, const char* xdgConfigDirs,
                                            const char* home) {
    std::vector<std::string> bases{platform::xdg::ConfigHome(xdgConfigHome, AbsoluteHome(home))};
    for (std::string& dir : platform::xdg::ConfigDirs(xdgConfigDirs)) bases.push_back(std::move(dir));
    return bases;
}
inline std::vector<std::string> ConfigBases() {
    return ConfigBases(std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_CONFIG_DIRS"), std::getenv("HOME"));
}

}  // namespace ovelin::runtime::native
