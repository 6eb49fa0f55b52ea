#include "platform/registry.h"

namespace ovelin::platform {

std::string ReadRegistryText(const SettingsStore& store, std::string_view path) {
    const auto split = path.rfind('\\');
    const std::string_view key = split == std::string_view::npos ? std::string_view() : path.substr(0, split);
    const std::string_view value = split == std::string_view::npos ? path : path.substr(split + 1);
    const auto bytes = store.read(key, value);
    if (!bytes) return {};
    return bytes->substr(0, bytes->find('\0'));
}

bool WriteRegistryValue(SettingsStore& store, std::string_view keyPath, std::string_view valueName,
                        std::string_view data) {
    return store.write(keyPath, valueName, data);
}

bool IsWindows7Rtm(const SettingsStore& store) {
    if (ReadRegistryText(store, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentVersion") != "6.1")
        return false;
    return ReadRegistryText(store, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentBuild") == "7600";
}

}  // namespace ovelin::platform
