#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "storage/speed_limit.h"

namespace ovelin::storage {

// A user setting is declared once: where the settings store keeps it (key path and value name, as
// in the registry), its type, its default and, for a number, the values it may take. Every type is
// stored as text (a REG_SZ value on Windows), so that other programs read it as the user would:
// a text as it is (up to a zero byte, as a registry string ends there), a number in decimal
// ("-12", "4096"), a flag as "1" or "0".
struct TextSetting {
    std::string_view key;
    std::string_view name;
    std::string_view fallback;
    // What is wrong with a stored text ("not none, system or an http:// address"); empty when it
    // may be used. None: any UTF-8 text will do.
    std::string_view (*problem)(std::string_view text) = nullptr;
};

struct NumberSetting {
    std::string_view key;
    std::string_view name;
    std::int64_t fallback;
    std::int64_t least;  // the smallest value it may take
    std::int64_t most;   // the largest
};

struct FlagSetting {
    std::string_view key;
    std::string_view name;
    bool fallback;
};

// The settings the program keeps.
namespace settings {

// The download folder, as the user chose it ("设置下载目录") or the program settled it at a catalogue
// load; empty: none stored yet.
inline constexpr TextSetting kDownloadFolder{"SOFTWARE\\VekKwu", "VekPath", ""};

// The download speed limit in bytes a second, for every download together; 0: none.
inline constexpr NumberSetting kSpeedLimit{"SOFTWARE\\VekKwu", "SpeedLimit", 0, 0, kMostSpeedLimit};

// Connections aria2 opens to one server (-x); 16 is what the program always used.
inline constexpr NumberSetting kConnections{"SOFTWARE\\VekKwu", "Connections", 16, 1, 16};

std::string_view ProxyProblem(std::string_view text);
std::string_view NoProxyProblem(std::string_view text);

// The proxy as ProxyChoice::text() writes it; "none": direct connections, as always.
inline constexpr TextSetting kProxy{"SOFTWARE\\VekKwu", "Proxy", "none", &ProxyProblem};

// Hosts reached directly even when a proxy is chosen (IsNoProxyList).
inline constexpr TextSetting kNoProxy{"SOFTWARE\\VekKwu", "NoProxy", "", &NoProxyProblem};

// Whether "下载后运行软件" keeps its tick from one start to the next, and the tick it keeps. Not
// remembered, the box starts unticked, as it always did.
inline constexpr FlagSetting kRememberRunAfterDownload{"SOFTWARE\\VekKwu", "RememberRunAfterDownload", false};
inline constexpr FlagSetting kRunAfterDownload{"SOFTWARE\\VekKwu", "RunAfterDownload", false};

}  // namespace settings

// A stored value that could not be used: the setting read as its default.
struct SettingNote {
    std::string key;
    std::string name;
    std::string stored;  // the stored bytes, as they are
    std::string why;     // "not UTF-8 text", "not a whole number", "not within 1 to 16", "not 1 or 0"
};

// The typed door to the user's settings, over the platform's settings store (a file in the
// configuration folder on Linux, the registry on Windows). A value that is missing reads as the
// setting's default; a value of the wrong type or out of its range reads as the default too, and
// is reported to the note sink once per setting for the table's life. Safe to use from several
// threads (the catalogue loader settles the download folder on its own thread).
class SettingsTable {
  public:
    using NoteSink = std::function<void(const SettingNote&)>;

    explicit SettingsTable(platform::SettingsStore& store, NoteSink notes = {});

    std::string get(const TextSetting& setting) const;
    std::int64_t get(const NumberSetting& setting) const;
    bool get(const FlagSetting& setting) const;

    // Stores the value; false when the store refused it, or a number is outside its range or a
    // text has a problem (nothing is stored then).
    bool set(const TextSetting& setting, std::string_view value);
    bool set(const NumberSetting& setting, std::int64_t value);
    bool set(const FlagSetting& setting, bool value);

  private:
    // The stored value as a registry string reads (up to its first zero byte); nothing when it is
    // missing.
    std::optional<std::string> stored(std::string_view key, std::string_view name) const;
    // Says once that the stored value of this setting could not be used.
    void note(std::string_view key, std::string_view name, std::string stored, std::string why) const;

    platform::SettingsStore& m_store;
    NoteSink m_notes;
    mutable std::mutex m_mutex;
    mutable std::set<std::string> m_noted;
};

}  // namespace ovelin::storage
