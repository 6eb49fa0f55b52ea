/*
 * Matches typed search text against an entry's name and its two descriptions. Both sides go
 * through the same fold: UTF-8 is decoded and broken bytes are dropped, each run of blanks or
 * control characters becomes one space, and letters are folded to lower case, full-width ASCII
 * forms included. The typed text is split into words at those spaces. An entry matches only when
 * every word occurs somewhere in its folded text.
 */
#include "catalogue/entry_search.h"

#include <cstdint>

namespace ovelin::catalogue {
namespace {

// Decodes one UTF-8 character at `i`; false (and one byte consumed) for a byte that does not
// start a well-formed sequence: overlong forms, surrogates and values past U+10FFFF included.
bool decodeUtf8(std::string_view text, std::size_t& i, char32_t& out) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 could
    // only give values above U+10FFFF, so both take the failure branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return false;
    }
    // A sequence cut off by the end of the text fails; only its first byte is skipped, and the
    // bytes after it are tried as leads.
    if (i + length > text.size()) {
        ++i;
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // These range checks catch what the lead alone cannot: E0 80 80 gives a value below 0x800, and
    // ED A0 80 gives the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return false;
    }
    out = value;
    i += length;
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isSeparator(char32_t c) {
    return c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0x3000;
}

// One character as compared. Beyond ASCII and the full-width forms, the capitals of Latin-1,
// Greek and Cyrillic fold too: catalogues name products in those scripts as well.
char32_t foldChar(char32_t c) {
    // Full-width forms are shifted onto ASCII first, so U+FF21 becomes "A" and then "a".
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFF01 - 0x21;
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0x80) return c;
    // 0xD7 is the multiplication sign and 0x3A2 holds no Greek letter, so both are left as they
    // are.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    // The Cyrillic capitals U+0400 to U+040F have small forms 0x50 higher.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

std::string EntrySearch::fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool lastSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        if (!decodeUtf8(text, i, c)) continue;
        if (isSeparator(c)) {
            // Separators collapse: a tab followed by two spaces gives a single space.
            if (!lastSpace) out += ' ';
            lastSpace = true;
            continue;
        }
        lastSpace = false;
        appendUtf8(out, foldChar(c));
    }
    return out;
}

std::string EntrySearch::foldEntryText(std::string_view name, std::string_view describe,
                                       std::string_view describe1) {
    // Joined with a space: a word never holds one, so no match spans two fields.
    std::string out = fold(name);
    out += ' ';
    out += fold(describe);
    out += ' ';
    out += fold(describe1);
    return out;
}

EntrySearch::EntrySearch(std::string_view typed) {
    const std::string folded = fold(typed);
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string::npos) end = folded.size();
        // Empty words, from a space at the start or the end, are skipped.
        if (end > start) m_words.emplace_back(folded.substr(start, end - start));
        start = end + 1;
    }
}

bool EntrySearch::matchesFolded(std::string_view folded) const {
    // A search with no words, such as one of blanks only, matches nothing.
    if (m_words.empty()) return false;
    for (const std::string& word : m_words) {
        if (folded.find(word) == std::string_view::npos) return false;
    }
    return true;
}

bool EntrySearch::matches(const CatalogueEntry& entry) const {
    return matchesFolded(foldEntryText(entry.name, entry.describe, entry.describe1));
}

}  // namespace ovelin::catalogue
