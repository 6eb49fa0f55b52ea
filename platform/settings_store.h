#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelin::platform {

// Persisted machine settings, organised like the Windows registry: keys named by
// backslash-separated paths ("SOFTWARE\\VekKwu"), each holding named values of raw bytes.
// An empty value name is the key's default value.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // The bytes of a value, or nothing when the key or value does not exist.
    virtual std::optional<std::string> read(std::string_view keyPath, std::string_view valueName) const = 0;
    // Creates the key when needed and sets the value; true when it was stored.
    virtual bool write(std::string_view keyPath, std::string_view valueName, std::string_view data) = 0;
};

}  // namespace ovelin::platform
