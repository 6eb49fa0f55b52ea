#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ovelin::catalogue {

// One INI file parsed once into an index, with the private-profile lookup rules of the
// Windows functions the program was first written against:
//  - lines end at any run of CR and LF; each line is trimmed of space, tab and vertical tab;
//  - a trimmed line starting with "[" opens a section; its name is the trimmed text up to the
//    first "]" (or the line end), anything after the "]" is ignored;
//  - the key is the trimmed text before the first "=", the value the trimmed text after it;
//  - a line whose key starts with ";" is a comment; ";" elsewhere and "#" are ordinary text;
//  - lines before the first header belong to no section and are never found or listed;
//  - names are compared with ASCII letter case folded;
//  - of duplicate sections only the first is searched, the name list shows them all;
//    of duplicate keys the first wins;
//  - a value of two or more bytes enclosed in one pair of the same quote (" or ') loses it.
//
// Text: the bytes are decoded once to UTF-8 (a UTF-8 byte-order mark or valid UTF-8 stays
// UTF-8, anything else is read as GB18030/GBK) and then parsed. This is also what Windows does
// (it turns the file into UTF-16 before parsing), and it keeps the folding rule exact: the
// second byte of a GBK character can be an ASCII letter or "]", but after decoding it is part
// of a multi-byte UTF-8 sequence that the ASCII-only folding and the "]" search never touch.
// The byte limits are counted in the file's own encoding (see IniDocument::textWidth).
class IniDocument {
  public:
    // A value is read through a 10,240-byte buffer: at most 10,239 bytes are seen.
    static constexpr std::size_t kValueLimit = 10239;
    // Section lines are read through a 32,767-byte buffer of zero-terminated entries. The list
    // of section names is not: readers with that limit miss the entries beyond it.
    static constexpr std::size_t kListBuffer = 32767;

    IniDocument() = default;
    // `bytes` are the file's contents as stored on disk.
    static IniDocument parse(std::string_view bytes);

    // The names are taken as they are (the caller trims them); empty when not found.
    std::string value(std::string_view section, std::string_view key) const;
    // The same value without a copy; valid as long as the document.
    std::string_view valueView(std::string_view section, std::string_view key) const;
    // Calls `visit(key, value)` once for every key of the first section of that name (the first of
    // duplicate keys; keys with their ASCII letters in lower case, in no particular order), for a
    // reader of many keys of one section: the section is found once. False when there is none.
    template <typename Visit>
    bool forEachValue(std::string_view section, Visit&& visit) const {
        const auto s = m_index.find(section);
        if (s == m_index.end()) return false;
        for (const auto& [key, value] : m_sections[s->second].values) visit(std::string_view(key), value);
        return true;
    }
    // Every section header in file order, duplicates included, however many there are.
    const std::vector<std::string>& sectionNames() const { return m_names; }
    // Bytes a list takes in a buffer of zero-terminated entries, in the file's encoding.
    std::size_t listWidth(const std::vector<std::string>& entries) const;
    // The trimmed lines of the first section of that name, without blank and comment
    // lines, within the list limit.
    std::vector<std::string> sectionLines(std::string_view section) const;

    bool gbk() const { return m_gbk; }
    // Bytes that `text` (UTF-8) takes in the file's encoding.
    std::size_t textWidth(std::string_view text) const;

  private:
    // Names are stored with ASCII letters folded; lookups fold as they hash and compare, so a
    // lookup builds no folded copy of its name (a fill makes one per entry and key).
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    template <typename T>
    using FoldedMap = std::unordered_map<std::string, T, FoldedHash, FoldedEqual>;

    struct Section {
        std::vector<std::string> lines;
        FoldedMap<std::string> values;  // folded key -> value
    };

    // Entries split at zero bytes, as a list of zero-terminated entries shows them.
    static std::vector<std::string> splitAtZeros(const std::vector<std::string>& entries);
    // Cuts a list to what a buffer of kListBuffer bytes shows.
    std::vector<std::string> limitList(const std::vector<std::string>& entries) const;
    // The longest prefix of `text` (whole characters) that takes at most `limit` bytes.
    std::string_view cutToWidth(std::string_view text, std::size_t limit) const;

    bool m_gbk = false;
    std::vector<std::string> m_names;
    std::vector<Section> m_sections;
    FoldedMap<std::size_t> m_index;  // folded name -> first section
};

}  // namespace ovelin::catalogue
