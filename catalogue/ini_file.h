#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/ini_document.h"

namespace ovelin::catalogue {

// INI access by file name with the private-profile rules of IniDocument. A file is parsed
// once and its index reused until the file's size or modification time changes. A stat costs
// microseconds, more than a lookup in the index, so within kRecheckInterval of the last check
// the index is trusted without one: a change made by someone else is seen by lookups made at
// least that long after it; a writer in this process calls invalidate() to be seen at once.
// Safe to use from several threads at once.
// A missing or unreadable file reads as empty; no operation throws or reports an error.
class IniFile {
  public:
    // One value; blanks around the three names are ignored and an empty name gives empty
    // text without reading.
    std::string ReadIniValue(const std::string& file, std::string_view section, std::string_view key);
    // All section names in file order (duplicates included); returns their number.
    int SectionNames(const std::string& file, std::vector<std::string>& names);
    // The lines of one section split at their first "=" (a line without "=" gives an empty
    // key and the whole line as value), nothing trimmed; returns the number of lines.
    int SectionPairs(const std::string& file, std::string_view section, std::vector<std::string>& keys,
                     std::vector<std::string>& values);
    // The lines of one section as the reader reads them (trimmed, blank and comment lines
    // left out), before they are split.
    std::vector<std::string> sectionLines(const std::string& file, std::string_view section);
    // The current index of a file (an empty document when it cannot be read). Callers that
    // read many keys at once may hold it instead of looking the file up each time.
    std::shared_ptr<const IniDocument> document(std::string_view file);
    // Forgets a file's index: the next lookup reads the file again.
    void invalidate(std::string_view file);
    // From now on every lookup of `file` in this reader answers from `doc`, whatever happens to
    // the file on disk (another process may rewrite it), until the next pin of that name: the
    // process keeps reading the copy it loaded.
    void pin(std::string_view file, std::shared_ptr<const IniDocument> doc);

    static constexpr std::chrono::milliseconds kRecheckInterval{1};

    // A file, section or key name as the lookups take it: leading characters with a code of 32 or
    // less and trailing blanks are left out.
    static std::string_view trimName(std::string_view name);

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type mtime;
        bool operator==(const Stamp&) const = default;
    };
    std::unordered_map<std::string, std::shared_ptr<const IniDocument>> m_pinned;
    struct Cached {
        Stamp stamp;
        std::size_t hash = 0;  // of the bytes parsed
        // File times tick coarsely (a few milliseconds): a file rewritten within the tick it
        // was read in can keep its size and time. Until a look-up happens clearly after the
        // file's time, the bytes are compared again (the rule version control systems use).
        bool racy = false;
        std::chrono::steady_clock::time_point checkedAt;
        std::shared_ptr<const IniDocument> doc;
    };
    // Lets the cache be searched with a string_view, without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::mutex m_mutex;
    std::unordered_map<std::string, Cached, NameHash, std::equal_to<>> m_cache;
};

}  // namespace ovelin::catalogue
