#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "platform/system_info.h"

namespace ovelin::platform {

// Settings kept in files, one file per key under a base folder (by default
// $XDG_CONFIG_HOME or ~/.config, + "/VekKwu"). Key paths and value names are compared without regard
// to ASCII case, as the registry does. The Windows version values ("CurrentVersion" and
// "CurrentBuild" of "SOFTWARE\Microsoft\Windows NT\CurrentVersion") are answered, read-only, from
// the system facts.
class FileSettingsStore : public SettingsStore {
  public:
    explicit FileSettingsStore(const SystemInfo& system, std::string baseDirectory = defaultBaseDirectory());

    static std::string defaultBaseDirectory();

    std::optional<std::string> read(std::string_view keyPath, std::string_view valueName) const override;
    bool write(std::string_view keyPath, std::string_view valueName, std::string_view data) override;

    const std::string& baseDirectory() const { return m_base; }
    // The file that holds the values of `keyPath`.
    std::string keyFile(std::string_view keyPath) const;

  private:
    const SystemInfo& m_system;
    std::string m_base;
    mutable std::mutex m_mutex;
};

}  // namespace ovelin::platform
