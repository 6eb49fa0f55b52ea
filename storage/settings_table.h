#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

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

    // Stores the value; false when the store refused it, or a number is outside its range
    // (nothing is stored then).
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
