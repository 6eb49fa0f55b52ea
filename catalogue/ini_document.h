#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

    IniDocument();
    // `bytes` are the file's contents as stored on disk.
    static IniDocument parse(std::string_view bytes);
    // The same, taking the buffer over instead of copying it when the bytes are UTF-8 (`bytes` is
    // then left empty and keptBytes() hands them back); bytes in the GBK code page are decoded
    // into a buffer of their own and `bytes` stays as it was. For large catalogues: the text is
    // held once.
    static IniDocument parseTaking(std::string& bytes);
    // The bytes parseTaking took over; empty when it decoded them.
    std::string_view keptBytes() const { return m_kept ? std::string_view(*m_text) : std::string_view(); }

    // The names are taken as they are (the caller trims them); empty when not found.
    std::string value(std::string_view section, std::string_view key) const;
    // The same value without a copy; valid as long as the document.
    std::string_view valueView(std::string_view section, std::string_view key) const;
    // Calls `visit(key, value)` for every key line of the first section of that name in file
    // order, keys as written (a later duplicate of a key is visited too: the first is the one
    // value() finds), for a reader of many keys of one section: the section is found once. False
    // when there is none.
    template <typename Visit>
    bool forEachValue(std::string_view section, Visit&& visit) const {
        const auto s = m_index.find(section);
        if (s == m_index.end()) return false;
        forEachLine(m_sections[s->second], [&](std::string_view line) {
            const auto [key, value] = splitLine(line);
            visit(key, value);
        });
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
    // Names are kept as written; hashing and comparing fold ASCII letters as they go, so neither
    // the index nor a lookup makes a folded copy of a name.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // Keys are slices of the document's text: no name is copied.
    template <typename T>
    using FoldedMap = std::unordered_map<std::string_view, T, FoldedHash, FoldedEqual>;

    // A section is the span of text between its header line and the next header; its lines are
    // split again when it is read (a few hundred bytes for an entry), so the document holds its
    // text once and a few words per section. A section of many lines also gets a key index.
    struct Section {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::int32_t keys = -1;  // index into m_keyIndexes, or -1
    };
    static constexpr std::size_t kIndexedLines = 32;

    // Calls `visit(line)` for the trimmed lines of a section, without blank and comment lines.
    template <typename Visit>
    void forEachLine(const Section& section, Visit&& visit) const {
        const std::string_view text(*m_text);
        std::size_t pos = section.begin;
        while (pos < section.end) {
            const std::size_t end = lineEnd(text, pos, section.end);
            const std::string_view line = trimmed(text.substr(pos, end - pos));
            pos = nextLine(text, end, section.end);
            if (!line.empty() && line.front() != ';') visit(line);
        }
    }
    struct KeyValue {
        std::string_view key;
        std::string_view value;
    };
    // A line's key and value as a lookup finds them (trimmed, unquoted, cut).
    KeyValue splitLine(std::string_view line) const;
    static std::string_view trimmed(std::string_view s);
    // The first CR or LF at or after `pos`, or `limit`; and the first byte after a run of them.
    // A plain loop: find_first_of looks each byte up in its set of two.
    static std::size_t lineEnd(std::string_view text, std::size_t pos, std::size_t limit) {
        while (pos < limit && text[pos] != '\r' && text[pos] != '\n') ++pos;
        return pos;
    }
    static std::size_t nextLine(std::string_view text, std::size_t pos, std::size_t limit) {
        while (pos < limit && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        return pos;
    }

    // Entries split at zero bytes, as a list of zero-terminated entries shows them.
    static std::vector<std::string> splitAtZeros(const std::vector<std::string>& entries);
    // Cuts a list to what a buffer of kListBuffer bytes shows.
    std::vector<std::string> limitList(const std::vector<std::string>& entries) const;
    // The longest prefix of `text` (whole characters) that takes at most `limit` bytes.
    std::string_view cutToWidth(std::string_view text, std::size_t limit) const;

    void build();

    bool m_gbk = false;
    bool m_kept = false;
    // Shared between copies, and never moved: the maps and sections point into it.
    std::shared_ptr<const std::string> m_text;
    std::size_t m_start = 0;  // after a byte-order mark
    std::vector<std::string> m_names;
    std::vector<Section> m_sections;
    FoldedMap<std::size_t> m_index;  // name -> first section
    std::vector<FoldedMap<std::string_view>> m_keyIndexes;
};

}  // namespace ovelin::catalogue
