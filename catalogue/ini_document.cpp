#include "catalogue/ini_document.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/text_codec.h"

namespace ovelin::catalogue {

namespace {

bool isLineBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v';
}

std::string_view trimLine(std::string_view s) {
    while (!s.empty() && isLineBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isLineBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string foldCase(std::string_view s) {
    return platform::AsciiLower(s);
}

// Length of the UTF-8 sequence a lead byte announces (1 for anything that is not a lead).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = sequenceLength(c);
        if (len == 1 || i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c == 0xE0 && c1 < 0xA0) return false;  // overlong
        if (c == 0xED && c1 > 0x9F) return false;  // surrogates
        if (c == 0xF0 && c1 < 0x90) return false;  // overlong
        if (c == 0xF4 && c1 > 0x8F) return false;  // beyond U+10FFFF
        i += len;
    }
    return true;
}

// Removes one pair of the same enclosing quote.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

}  // namespace

namespace {
char foldChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::size_t IniDocument::FoldedHash::operator()(std::string_view s) const {
    std::size_t hash = 14695981039346656037ULL;  // FNV-1a over the folded bytes
    for (const char c : s) hash = (hash ^ static_cast<unsigned char>(foldChar(c))) * 1099511628211ULL;
    return hash;
}

bool IniDocument::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldChar(a[i]) != foldChar(b[i])) return false;
    return true;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    std::string decoded;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom)) {
        bytes.remove_prefix(bom.size());
    } else if (!isValidUtf8(bytes)) {
        doc.m_gbk = true;
        decoded = platform::catalogueToUtf8(bytes);
        bytes = decoded;
    }

    Section* current = nullptr;  // null before the first header and inside a duplicate
    std::size_t pos = 0;
    const std::size_t n = bytes.size();
    while (pos < n) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = n;
        const std::string_view line = trimLine(bytes.substr(pos, end - pos));
        pos = bytes.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos) pos = n;
        if (line.empty()) continue;

        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            const std::size_t close = name.find(']');
            if (close != std::string_view::npos) name = name.substr(0, close);
            name = trimLine(name);
            doc.m_names.emplace_back(name);
            auto [it, added] = doc.m_index.try_emplace(foldCase(name), doc.m_sections.size());
            if (added) {
                doc.m_sections.emplace_back();
                current = &doc.m_sections.back();
            } else {
                current = nullptr;  // duplicates are not merged: only the first is searched
            }
            continue;
        }
        if (current == nullptr || line.front() == ';') continue;

        current->lines.emplace_back(line);
        const std::size_t eq = line.find('=');
        const std::string_view key = trimLine(line.substr(0, eq));
        std::string_view value;
        if (eq != std::string_view::npos) value = unquote(trimLine(line.substr(eq + 1)));
        // A value is handed out as a C string would be: up to its first zero byte.
        value = value.substr(0, value.find('\0'));
        current->values.try_emplace(foldCase(key), doc.cutToWidth(value, kValueLimit));
    }
    // The name list is not cut at the list buffer: a long catalogue would silently lose entries.
    doc.m_names = doc.splitAtZeros(doc.m_names);
    return doc;
}

std::string IniDocument::value(std::string_view section, std::string_view key) const {
    return std::string(valueView(section, key));
}

std::string_view IniDocument::valueView(std::string_view section, std::string_view key) const {
    const auto s = m_index.find(section);
    if (s == m_index.end()) return {};
    const auto& values = m_sections[s->second].values;
    const auto v = values.find(key);
    return v == values.end() ? std::string_view() : std::string_view(v->second);
}

std::vector<std::string> IniDocument::sectionLines(std::string_view section) const {
    const auto s = m_index.find(section);
    if (s == m_index.end()) return {};
    return limitList(m_sections[s->second].lines);
}

std::size_t IniDocument::textWidth(std::string_view text) const {
    if (!m_gbk) return text.size();
    // GBK: one byte for ASCII, two for a character of the basic plane, four beyond it
    // (GB18030's four-byte form).
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
        width += len == 1 ? 1 : (len == 4 ? 4 : 2);
        i += len;
    }
    return width;
}

std::string_view IniDocument::cutToWidth(std::string_view text, std::size_t limit) const {
    if (text.size() <= limit) return text;  // a GBK text never takes more than its UTF-8 bytes
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len =
            std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::size_t w = m_gbk ? (len == 1 ? 1 : (len == 4 ? 4 : 2)) : len;
        if (width + w > limit) break;  // whole characters only
        width += w;
        i += len;
    }
    return text.substr(0, i);
}

std::vector<std::string> IniDocument::splitAtZeros(const std::vector<std::string>& entries) {
    std::vector<std::string> pieces;
    pieces.reserve(entries.size());
    for (const std::string& e : entries) {
        std::string_view rest = e;
        for (;;) {
            const std::size_t zero = rest.find('\0');
            pieces.emplace_back(rest.substr(0, zero));
            if (zero == std::string_view::npos) break;
            rest.remove_prefix(zero + 1);
        }
    }
    return pieces;
}

std::size_t IniDocument::listWidth(const std::vector<std::string>& entries) const {
    std::size_t total = 0;
    for (const std::string& e : entries) total += textWidth(e) + 1;
    return total;
}

std::vector<std::string> IniDocument::limitList(const std::vector<std::string>& entries) const {
    // The buffer holds each entry followed by a zero byte (a zero inside an entry splits it).
    std::vector<std::string> pieces = splitAtZeros(entries);
    if (listWidth(pieces) <= kListBuffer - 1) return pieces;

    // Too long: only the first kListBuffer - 2 bytes are delivered, the last entry cut short.
    std::size_t room = kListBuffer - 2;
    std::vector<std::string> kept;
    for (std::string& p : pieces) {
        const std::size_t w = textWidth(p);
        if (w + 1 <= room) {
            room -= w + 1;
            kept.push_back(std::move(p));
            continue;
        }
        const std::string_view cut = cutToWidth(p, room);
        if (!cut.empty()) kept.emplace_back(cut);
        break;
    }
    return kept;
}

}  // namespace ovelin::catalogue
