/*
 * Reads and writes typed settings over the platform store, keeping every value as text. Each get
 * reads the raw value through stored, which cuts it at the first zero byte, then checks it for its
 * type: UTF-8 plus the setting's problem check, a decimal within range, or "1"/"0". A value that
 * fails reads as the default and is passed to note, which keeps the set of reported settings under
 * the mutex so that each is reported once. Each set checks its value the same way before writing,
 * and returns false without writing when the check fails.
 */
#include "storage/settings_table.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/utf8_check.h"
#include "storage/proxy_choice.h"

namespace ovelin::storage {

namespace settings {

// Empty when ParseProxyChoice accepts the text, which lets the table use it; the message
// otherwise.
std::string_view ProxyProblem(std::string_view text) {
    return ParseProxyChoice(text) ? std::string_view()
                                  : std::string_view("not a proxy (none, system or http://)");
}

std::string_view NoProxyProblem(std::string_view text) {
    return IsNoProxyList(text) ? std::string_view() : std::string_view("not a list of hosts");
}

}  // namespace settings

SettingsTable::SettingsTable(platform::SettingsStore& store, NoteSink notes)
    : m_store(store), m_notes(std::move(notes)) {}

std::optional<std::string> SettingsTable::stored(std::string_view key, std::string_view name) const {
    std::optional<std::string> bytes = m_store.read(key, name);
    // find gives npos when there is no zero byte, and min then keeps the full size; "abc\0def"
    // becomes "abc".
    if (bytes) bytes->resize(std::min(bytes->size(), bytes->find('\0')));
    return bytes;
}

void SettingsTable::note(std::string_view key, std::string_view name, std::string stored,
                         std::string why) const {
    {
        std::lock_guard lock(m_mutex);
        // Keyed as "key\name"; when insert finds the key already present, this setting was
        // reported before and nothing more is sent. The lock covers only the set, so the sink runs
        // without it.
        if (!m_noted.insert(std::string(key) + '\\' + std::string(name)).second) return;
    }
    if (m_notes) m_notes(SettingNote{std::string(key), std::string(name), std::move(stored), std::move(why)});
}

std::string SettingsTable::get(const TextSetting& setting) const {
    std::optional<std::string> text = stored(setting.key, setting.name);
    if (!text) return std::string(setting.fallback);
    // Text that is not UTF-8 cannot be shown or passed on faithfully.
    if (!platform::IsValidUtf8(*text)) {
        // The stored text is moved into the note, and the default is returned in its place.
        note(setting.key, setting.name, std::move(*text), "not UTF-8 text");
        return std::string(setting.fallback);
    }
    if (setting.problem != nullptr) {
        const std::string_view problem = setting.problem(*text);
        if (!problem.empty()) {
            note(setting.key, setting.name, std::move(*text), std::string(problem));
            return std::string(setting.fallback);
        }
    }
    return std::move(*text);
}

std::int64_t SettingsTable::get(const NumberSetting& setting) const {
    std::optional<std::string> text = stored(setting.key, setting.name);
    if (!text) return setting.fallback;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    // from_chars takes a leading minus but no plus sign or spaces; "12a" stops at 'a', so last !=
    // end and the text is refused.
    const auto [last, error] = std::from_chars(text->data(), end, value);
    if (text->empty() || error != std::errc() || last != end) {
        note(setting.key, setting.name, std::move(*text), "not a whole number");
        return setting.fallback;
    }
    // Connections stored as "17", with least 1 and most 16, is reported as "not within 1 to 16"
    // and reads as 16.
    if (value < setting.least || value > setting.most) {
        note(setting.key, setting.name, std::move(*text),
             "not within " + std::to_string(setting.least) + " to " + std::to_string(setting.most));
        return setting.fallback;
    }
    return value;
}

bool SettingsTable::get(const FlagSetting& setting) const {
    std::optional<std::string> text = stored(setting.key, setting.name);
    if (!text) return setting.fallback;
    if (*text == "1") return true;
    if (*text == "0") return false;
    note(setting.key, setting.name, std::move(*text), "not 1 or 0");
    return setting.fallback;
}

bool SettingsTable::set(const TextSetting& setting, std::string_view value) {
    // A text with a problem is refused before the store is touched; with no problem check, any
    // text is written.
    if (setting.problem != nullptr && !setting.problem(value).empty()) return false;
    return m_store.write(setting.key, setting.name, value);
}

bool SettingsTable::set(const NumberSetting& setting, std::int64_t value) {
    if (value < setting.least || value > setting.most) return false;
    return m_store.write(setting.key, setting.name, std::to_string(value));
}

bool SettingsTable::set(const FlagSetting& setting, bool value) {
    // A flag needs no check, since both of its values are allowed.
    return m_store.write(setting.key, setting.name, value ? "1" : "0");
}

}  // namespace ovelin::storage
