/*
 * Presents the settings a user changes by name, over the typed SettingsTable. Typed getters and
 * setters map each value to its table entry; rows lists every setting with its value, default and
 * allowed values as text. set parses a command-line text for a key and stores it through the typed
 * setters, and reset sends each setting's default text back through set. The run-after-download
 * box is kept as two flags: whether it is remembered, and the tick itself.
 */
#include "storage/user_settings.h"

#include <charconv>

#include "storage/speed_limit.h"

namespace ovelin::storage {
namespace {

constexpr std::string_view kConnectionValues = "a whole number from 1 to 16";
constexpr std::string_view kRunValues =
    "forget (the box starts unticked), on or off (the box keeps its tick, starting ticked or not)";
constexpr std::string_view kFolderValues = "a folder, chosen in the window (设置下载目录)";

// "forget" when not remembered; otherwise the tick, as "on" or "off".
std::string runText(RunAfterDownload run) {
    if (!run.remembered) return "forget";
    return run.ticked ? "on" : "off";
}

}  // namespace

UserSettings::UserSettings(SettingsTable& table) : m_table(table) {}

std::int64_t UserSettings::speedLimit() const {
    return m_table.get(settings::kSpeedLimit);
}

int UserSettings::connections() const {
    // The cast keeps the value, because the table hands out only 1 to 16, falling back to 16.
    return static_cast<int>(m_table.get(settings::kConnections));
}

ProxyChoice UserSettings::proxy() const {
    // The table hands out only texts that parse (a bad one reads as "none").
    return ParseProxyChoice(m_table.get(settings::kProxy)).value_or(ProxyChoice{});
}

std::string UserSettings::noProxy() const {
    return m_table.get(settings::kNoProxy);
}

RunAfterDownload UserSettings::runAfterDownload() const {
    // The tick is read only when remembered; otherwise it stays false whatever is stored.
    RunAfterDownload run{m_table.get(settings::kRememberRunAfterDownload), false};
    if (run.remembered) run.ticked = m_table.get(settings::kRunAfterDownload);
    return run;
}

bool UserSettings::setSpeedLimit(std::int64_t bytesPerSecond) {
    return m_table.set(settings::kSpeedLimit, bytesPerSecond);
}

bool UserSettings::setConnections(int connections) {
    return m_table.set(settings::kConnections, connections);
}

bool UserSettings::setProxy(const ProxyChoice& proxy) {
    return m_table.set(settings::kProxy, proxy.text());
}

bool UserSettings::setNoProxy(std::string_view list) {
    return m_table.set(settings::kNoProxy, list);
}

bool UserSettings::setRunAfterDownload(RunAfterDownload run) {
    // The tick is written first, as false unless remembered; && skips the second write when the
    // first fails, so a failed tick write leaves the remembered flag as it was.
    return m_table.set(settings::kRunAfterDownload, run.remembered && run.ticked) &&
           m_table.set(settings::kRememberRunAfterDownload, run.remembered);
}

std::vector<UserSettingRow> UserSettings::rows() const {
    // The folder has no typed getter, so it is read straight from the table.
    const std::string folder = m_table.get(settings::kDownloadFolder);
    // Apart from the read-only folder, each value and default is in a form set accepts; the run
    // default, runText({}), is "forget".
    return {
        {"download-folder", folder, std::string(settings::kDownloadFolder.fallback), kFolderValues},
        {"speed-limit", FormatSpeedLimit(speedLimit()), FormatSpeedLimit(settings::kSpeedLimit.fallback),
         kSpeedLimitValues},
        {"connections", std::to_string(connections()), std::to_string(settings::kConnections.fallback),
         kConnectionValues},
        {"proxy", proxy().text(), std::string(settings::kProxy.fallback), kProxyValues},
        {"no-proxy", noProxy(), std::string(settings::kNoProxy.fallback), kNoProxyValues},
        {"run-after-download", runText(runAfterDownload()), runText({}), kRunValues},
    };
}

std::string_view UserSettings::validValues(std::string_view key) {
    if (key == "download-folder") return kFolderValues;
    if (key == "speed-limit") return kSpeedLimitValues;
    if (key == "connections") return kConnectionValues;
    if (key == "proxy") return kProxyValues;
    if (key == "no-proxy") return kNoProxyValues;
    if (key == "run-after-download") return kRunValues;
    return {};
}

UserSettings::Change UserSettings::set(std::string_view key, std::string_view value) {
    const auto stored = [](bool ok) { return ok ? Change::Done : Change::NotStored; };
    // The folder is chosen in the window, so neither set nor reset changes it here.
    if (key == "download-folder") return Change::ReadOnly;
    if (key == "speed-limit") {
        const std::optional<std::int64_t> limit = ParseSpeedLimit(value);
        return limit ? stored(setSpeedLimit(*limit)) : Change::BadValue;
    }
    if (key == "connections") {
        int count = 0;
        // "8" and "08" give 8; " 8", "+8", "8x", "0" and "17" are BadValue here rather than
        // NotStored from the table's own range check.
        const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (value.empty() || error != std::errc() || last != value.data() + value.size() || count < 1 ||
            count > 16)
            return Change::BadValue;
        return stored(setConnections(count));
    }
    if (key == "proxy") {
        const std::optional<ProxyChoice> proxy = ParseProxyChoice(value);
        return proxy ? stored(setProxy(*proxy)) : Change::BadValue;
    }
    if (key == "no-proxy") return IsNoProxyList(value) ? stored(setNoProxy(value)) : Change::BadValue;
    if (key == "run-after-download") {
        // "forget" also writes the tick as false, since setRunAfterDownload stores remembered &&
        // ticked.
        if (value == "forget") return stored(setRunAfterDownload({false, false}));
        if (value == "on") return stored(setRunAfterDownload({true, true}));
        if (value == "off") return stored(setRunAfterDownload({true, false}));
        return Change::BadValue;
    }
    // Keys match exactly, case included.
    return Change::UnknownKey;
}

UserSettings::Change UserSettings::reset(std::string_view key) {
    if (key == "download-folder") return Change::ReadOnly;
    // Each default goes through set as text, so reset follows the same checks and returns the same
    // Change as a user's value; a speed limit of 0 formats as "0".
    if (key == "speed-limit") return set(key, FormatSpeedLimit(settings::kSpeedLimit.fallback));
    if (key == "connections") return set(key, std::to_string(settings::kConnections.fallback));
    if (key == "proxy") return set(key, settings::kProxy.fallback);
    if (key == "no-proxy") return set(key, settings::kNoProxy.fallback);
    // "forget" is the text runText gives the default RunAfterDownload.
    if (key == "run-after-download") return set(key, "forget");
    return Change::UnknownKey;
}

}  // namespace ovelin::storage
