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

IniDocument::IniDocument() : m_text(std::make_shared<const std::string>()) {}

std::string_view IniDocument::trimmed(std::string_view s) {
    return trimLine(s);
}

IniDocument IniDocument::parse(std::string_view bytes) {
    std::string copy(bytes);
    IniDocument doc = parseTaking(copy);
    doc.m_kept = false;
    return doc;
}

IniDocument IniDocument::parseTaking(std::string& bytes) {
    IniDocument doc;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (std::string_view(bytes).starts_with(bom)) {
        doc.m_start = bom.size();
        doc.m_kept = true;
        doc.m_text = std::make_shared<const std::string>(std::move(bytes));
    } else if (isValidUtf8(bytes)) {
        doc.m_kept = true;
        doc.m_text = std::make_shared<const std::string>(std::move(bytes));
    } else {
        doc.m_gbk = true;
        doc.m_text = std::make_shared<const std::string>(platform::catalogueToUtf8(bytes));
    }
    if (doc.m_kept) bytes.clear();  // a moved-from string is valid but unspecified: say what it holds
    doc.build();
    return doc;
}

void IniDocument::build() {
    const std::string_view text(*m_text);
    Section* current = nullptr;  // null before the first header and inside a duplicate
    std::size_t lines = 0;       // of the current section
    const auto close = [&](std::size_t at) {
        if (current == nullptr) return;
        current->end = at;
        if (lines > kIndexedLines) {
            // Many keys (a long category list, a hostile file): looked up through an index.
            FoldedMap<std::string_view> keys;
            forEachLine(*current, [&](std::string_view line) {
                const KeyValue kv = splitLine(line);
                keys.try_emplace(kv.key, kv.value);
            });
            current->keys = static_cast<std::int32_t>(m_keyIndexes.size());
            m_keyIndexes.push_back(std::move(keys));
        }
    };
    std::size_t pos = m_start;
    const std::size_t n = text.size();
    while (pos < n) {
        const std::size_t lineStart = pos;
        const std::size_t end = lineEnd(text, pos, n);
        const std::string_view line = trimLine(text.substr(pos, end - pos));
        pos = nextLine(text, end, n);
        if (line.empty()) continue;

        if (line.front() == '[') {
            close(lineStart);
            std::string_view name = line.substr(1);
            const std::size_t closing = name.find(']');
            if (closing != std::string_view::npos) name = name.substr(0, closing);
            name = trimLine(name);
            m_names.emplace_back(name);
            auto [it, added] = m_index.try_emplace(name, m_sections.size());
            if (added) {
                m_sections.push_back({pos, pos, -1});
                current = &m_sections.back();
            } else {
                current = nullptr;  // duplicates are not merged: only the first is searched
            }
            lines = 0;
            continue;
        }
        if (current != nullptr && line.front() != ';') ++lines;
    }
    close(n);
    // The name list is not cut at the list buffer: a long catalogue would silently lose entries.
    m_names = splitAtZeros(m_names);
}

IniDocument::KeyValue IniDocument::splitLine(std::string_view line) const {
    const std::size_t eq = line.find('=');
    KeyValue kv;
    kv.key = trimLine(line.substr(0, eq));
    if (eq != std::string_view::npos) kv.value = unquote(trimLine(line.substr(eq + 1)));
    // A value is handed out as a C string would be: up to its first zero byte.
    kv.value = kv.value.substr(0, kv.value.find('\0'));
    kv.value = cutToWidth(kv.value, kValueLimit);
    return kv;
}

std::string IniDocument::value(std::string_view section, std::string_view key) const {
    return std::string(valueView(section, key));
}

std::string_view IniDocument::valueView(std::string_view section, std::string_view key) const {
    const auto s = m_index.find(section);
    if (s == m_index.end()) return {};
    const Section& found = m_sections[s->second];
    if (found.keys >= 0) {
        const auto& keys = m_keyIndexes[static_cast<std::size_t>(found.keys)];
        const auto v = keys.find(key);
        return v == keys.end() ? std::string_view() : v->second;
    }
    // A few lines: read in order, the first of duplicate keys wins.
    std::string_view result;
    bool seen = false;
    const FoldedEqual equal;
    forEachLine(found, [&](std::string_view line) {
        if (seen) return;
        const std::size_t eq = line.find('=');
        if (!equal(trimLine(line.substr(0, eq)), key)) return;
        seen = true;
        result = splitLine(line).value;
    });
    return result;
}

std::vector<std::string> IniDocument::sectionLines(std::string_view section) const {
    const auto s = m_index.find(section);
    if (s == m_index.end()) return {};
    std::vector<std::string> lines;
    forEachLine(m_sections[s->second], [&](std::string_view line) { lines.emplace_back(line); });
    return limitList(lines);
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
