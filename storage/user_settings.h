#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/proxy_choice.h"
#include "storage/settings_table.h"

namespace ovelin::storage {

// "下载后运行软件" as the settings keep it.
struct RunAfterDownload {
    bool remembered = false;
    bool ticked = false;
};

// One setting as the user names and reads it: the command line's key, its value and default as
// text, and what it may be.
struct UserSettingRow {
    std::string_view key;
    std::string value;
    std::string fallback;
    std::string_view values;
};

// The settings a user changes, by the names the command line gives them ("speed-limit",
// "connections", "proxy", "no-proxy", "run-after-download", and "download-folder", which is
// chosen with the window's chooser), read and written through the typed table.
class UserSettings {
  public:
    explicit UserSettings(SettingsTable& table);

    std::int64_t speedLimit() const;
    int connections() const;
    ProxyChoice proxy() const;
    std::string noProxy() const;
    RunAfterDownload runAfterDownload() const;

    bool setSpeedLimit(std::int64_t bytesPerSecond);
    bool setConnections(int connections);
    bool setProxy(const ProxyChoice& proxy);
    bool setNoProxy(std::string_view list);
    bool setRunAfterDownload(RunAfterDownload run);

    // Every setting, in the order above.
    std::vector<UserSettingRow> rows() const;

    enum class Change { Done, UnknownKey, BadValue, ReadOnly, NotStored };
    // Sets one setting from its text ("2M", "8", "http://proxy:3128", "on"); nothing is stored
    // unless Done.
    Change set(std::string_view key, std::string_view value);
    // Gives a setting its default again.
    Change reset(std::string_view key);
    // What a setting may be ("1 to 16"); empty for an unknown key.
    static std::string_view validValues(std::string_view key);

  private:
    SettingsTable& m_table;
};

}  // namespace ovelin::storage
