#pragma once

#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace ovelin::platform {

// Reads one value as text. `path` is the key path, a backslash and the value name: the part after
// the last backslash names the value, the part before it the key, so a path ending in a backslash
// names the key's default value. The value's bytes up to their first zero byte; empty when the key
// or value is missing.
std::string ReadRegistryText(const SettingsStore& store, std::string_view path);

// Sets `valueName` of `keyPath` (creating the key); true when stored.
bool WriteRegistryValue(SettingsStore& store, std::string_view keyPath, std::string_view valueName,
                        std::string_view data);

// True when the system reports version "6.1" build "7600" (Windows 7 without service pack).
bool IsWindows7Rtm(const SettingsStore& store);

}  // namespace ovelin::platform
