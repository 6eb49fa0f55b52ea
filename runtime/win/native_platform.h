#pragma once

// The platform services the composition root and the command line build on Windows.

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/curl/curl_file_size_probe.h"
#include "platform/curl/curl_http_client.h"
#include "platform/win/registry_settings_store.h"
#include "platform/win/wide_text.h"
#include "platform/win/win_file_system.h"
#include "platform/win/win_process_table.h"
#include "platform/win/win_system_info.h"
#include "platform/win/win_volumes.h"

namespace ovelin::runtime::native {

using SystemInfo = platform::WinSystemInfo;
using FileSystem = platform::WinFileSystem;
using HttpClient = platform::CurlHttpClient;
using FileSizeProbe = platform::CurlFileSizeProbe;
using ProcessTable = platform::WinProcessTable;
using Volumes = platform::WinVolumes;
using SettingsStore = platform::RegistrySettingsStore;

inline constexpr char kSeparator = '\\';

// The drive letters; a test's Linux mount table means nothing here.
inline Volumes MakeVolumes(const std::string& = {}, const std::string& = {}) {
    return Volumes();
}
inline SettingsStore MakeSettingsStore(const platform::SystemInfo&) {
    return SettingsStore();
}
// The aria2 the program carries inside itself (a resource of the executable), written to the work
// folder as KwuAria2c.exe at every start.
inline std::string DefaultAria2Source() {
    return ":/ovelin/KwuAria2c.exe";
}

// The folder of what the user keeps (the download history): the user's local application data
// ("%LOCALAPPDATA%\\Ovelin Store"); empty when the environment names none.
inline std::string DefaultDataFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') return {};
    return platform::win::Narrow(local) + "\\Ovelin Store";
}

// The configuration folders after the program's own (ConfigFolders): none, the files "beside the
// program" are only beside it.
inline std::vector<std::string> ConfigBases() {
    return {};
}

}  // namespace ovelin::runtime::native
