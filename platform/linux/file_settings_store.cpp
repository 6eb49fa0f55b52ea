#include "platform/linux/file_settings_store.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/xdg_directories.h"

namespace ovelin::platform {

namespace {

std::string folded(std::string_view text) {
    return AsciiLower(text);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return folded(a) == folded(b);
}

// One value: its name as first written, and its bytes.
struct Value {
    std::string name;
    std::string data;
};
using Values = std::map<std::string, Value>;  // by folded name

// On-disk format of a key file:
//
//   "OVELIN-SETTINGS 1\n"
//   then per value: "<name length> <data length>\n" <name bytes> <data bytes> "\n"
//
// Lengths are decimal byte counts, so names and data may hold any bytes (zero bytes, line breaks)
// and may be empty. A file that does not follow this exactly (wrong header, a length past the end,
// junk between records) reads as a key without values; it is never partly trusted.
constexpr std::string_view kHeader = "OVELIN-SETTINGS 1\n";

bool parseNumber(std::string_view text, std::size_t& pos, char terminator, std::size_t& out) {
    const std::size_t start = pos;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (pos - start >= 18) return false;
        out = out * 10 + static_cast<std::size_t>(text[pos] - '0');
        ++pos;
    }
    if (pos == start || pos >= text.size() || text[pos] != terminator) return false;
    ++pos;
    return true;
}

std::optional<Values> parse(std::string_view text) {
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    Values values;
    std::size_t pos = kHeader.size();
    while (pos < text.size()) {
        std::size_t nameLength = 0;
        std::size_t dataLength = 0;
        if (!parseNumber(text, pos, ' ', nameLength) || !parseNumber(text, pos, '\n', dataLength))
            return std::nullopt;
        const std::size_t left = text.size() - pos;
        if (nameLength > left || dataLength > left - nameLength || left - nameLength - dataLength < 1)
            return std::nullopt;
        Value value{std::string(text.substr(pos, nameLength)),
                    std::string(text.substr(pos + nameLength, dataLength))};
        pos += nameLength + dataLength;
        if (text[pos] != '\n') return std::nullopt;
        ++pos;
        values.emplace(folded(value.name), std::move(value));  // first occurrence wins
    }
    return values;
}

std::string serialise(const Values& values) {
    std::string text(kHeader);
    for (const auto& [key, value] : values) {
        text += std::to_string(value.name.size()) + ' ' + std::to_string(value.data.size()) + '\n';
        text += value.name;
        text += value.data;
        text += '\n';
    }
    return text;
}

constexpr std::string_view kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

}  // namespace

FileSettingsStore::FileSettingsStore(const SystemInfo& system, std::string baseDirectory)
    : m_system(system), m_base(std::move(baseDirectory)) {
    while (m_base.size() > 1 && m_base.back() == '/') m_base.pop_back();
}

std::string FileSettingsStore::defaultBaseDirectory() {
    std::string base = xdg::ConfigHome(std::getenv("XDG_CONFIG_HOME"), homeDirectory());
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/VekKwu";
}

// The key path, letter case folded, with every byte outside [a-z0-9._-] written as %XX: a safe
// single file name whatever the path holds ("software%5cvekkwu.key").
std::string FileSettingsStore::keyFile(std::string_view keyPath) const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (const char raw : folded(keyPath)) {
        const auto c = static_cast<unsigned char>(raw);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
    }
    return m_base + "/" + name + ".key";
}

std::optional<std::string> FileSettingsStore::read(std::string_view keyPath,
                                                   std::string_view valueName) const {
    if (sameIgnoringCase(keyPath, kVersionKey)) {
        std::string answer;
        if (sameIgnoringCase(valueName, "CurrentVersion"))
            answer = m_system.windowsCurrentVersion();
        else if (sameIgnoringCase(valueName, "CurrentBuild"))
            answer = m_system.windowsCurrentBuild();
        if (answer.empty()) return std::nullopt;
        return answer;
    }
    std::lock_guard lock(m_mutex);
    const auto bytes = ReadWholeFile(keyFile(keyPath));
    if (!bytes) return std::nullopt;
    const auto values = parse(*bytes);
    if (!values) return std::nullopt;
    const auto found = values->find(folded(valueName));
    if (found == values->end()) return std::nullopt;
    return found->second.data;
}

bool FileSettingsStore::write(std::string_view keyPath, std::string_view valueName, std::string_view data) {
    if (sameIgnoringCase(keyPath, kVersionKey)) return false;  // system facts, not ours to change
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(m_base, ec);
    const std::string path = keyFile(keyPath);
    Values values;
    if (const auto bytes = ReadWholeFile(path))
        if (auto parsed = parse(*bytes)) values = std::move(*parsed);
    auto& slot = values[folded(valueName)];
    if (slot.name.empty()) slot.name = std::string(valueName);
    slot.data = std::string(data);
    return WriteWholeFile(path, serialise(values), NewFileAccess::Private);
}

}  // namespace ovelin::platform
