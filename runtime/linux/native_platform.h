#pragma once

// The platform services the composition root and the command line build on Linux.

#include <cstdlib>
#include <string>

#include "platform/linux/curl_file_size_probe.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/data_folder.h"
#include "runtime/work_dir.h"

namespace ovelin::app::native {

using SystemInfo = platform::LinuxSystemInfo;
using FileSystem = platform::LinuxFileSystem;
using HttpClient = platform::CurlHttpClient;
using FileSizeProbe = platform::CurlFileSizeProbe;
using ProcessTable = platform::LinuxProcessTable;
using Volumes = platform::LinuxVolumes;
using SettingsStore = platform::FileSettingsStore;

inline constexpr char kSeparator = '/';

// The drives as this machine's mount table and sysfs show them (or a test's own).
inline Volumes MakeVolumes(const std::string& mountTable, const std::string& sysRoot) {
    return Volumes(mountTable, sysRoot);
}
inline SettingsStore MakeSettingsStore(const platform::SystemInfo& system) {
    return SettingsStore(system);
}
// The aria2 copied into the work folder at every start: the installed aria2c (OVELIN_ARIA2C,
// else the first on PATH); empty when there is none.
inline std::string DefaultAria2Source() {
    return FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
}

// The folder of what the user keeps (the download history): XDG_DATA_HOME's or ~/.local/share's.
inline std::string DefaultDataFolder() {
    return DataFolderFromEnvironment();
}

}  // namespace ovelin::app::native
