/*
 * Caches parsed INI documents per trimmed file name behind a mutex, and answers value,
 * section-name and section-line queries from them. document() first returns a pinned document,
 * then a cached one checked recently enough, then one whose size and write time still match.
 * Otherwise it reads and parses the file again. A file whose write time lies within one tick of
 * the read is marked racy, and its next lookup re-reads it and compares the content hash. A
 * missing or unreadable file gives the shared empty document.
 */
#include "catalogue/ini_file.h"

#include <functional>
#include <optional>
#include <system_error>

#include "platform/file_system.h"

namespace ovelin::catalogue {

namespace {

// One empty document, made once and shared by every failed lookup, so callers always get a
// non-null pointer.
const std::shared_ptr<const IniDocument>& emptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

// Coarser than any file-time granularity of the usual file systems.
constexpr std::chrono::milliseconds kTimeTick{20};

}  // namespace

// Leading characters with a code of 32 or less are skipped in every queried name; trailing
// blanks cannot match a trimmed name either, so they go too.
std::string_view IniFile::trimName(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\v')) s.remove_suffix(1);
    return s;
}

std::shared_ptr<const IniDocument> IniFile::document(std::string_view fileName) {
    const std::string_view file = trimName(fileName);
    if (file.empty()) return emptyDocument();

    // Taken before the lock and stored with the entry. An entry checked less than kRecheckInterval
    // ago is returned without touching the file system.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        if (const auto pinned = m_pinned.find(std::string(file)); pinned != m_pinned.end())
            return pinned->second;
        const auto found = m_cache.find(file);
        if (found != m_cache.end() && !found->second.racy &&
            now - found->second.checkedAt < kRecheckInterval) {
            return found->second.doc;
        }
    }

    // The file is examined outside the lock. The lock is then taken again and the entry looked up
    // anew, since another thread may have changed it meanwhile.
    const std::string path(file);
    std::error_code ec;
    Stamp stamp;
    stamp.mtime = std::filesystem::last_write_time(path, ec);
    if (!ec) stamp.size = std::filesystem::file_size(path, ec);
    std::lock_guard lock(m_mutex);
    if (ec) {
        m_cache.erase(path);
        return emptyDocument();
    }
    auto found = m_cache.find(path);
    if (found != m_cache.end() && found->second.stamp == stamp && !found->second.racy) {
        found->second.checkedAt = now;
        return found->second.doc;
    }

    // Taken before reading: a write after this moment gets a later time than this one.
    const auto readTime = std::filesystem::file_time_type::clock::now();
    std::optional<std::string> read = platform::ReadWholeFile(path);
    if (!read) {
        m_cache.erase(path);
        return emptyDocument();
    }
    std::string& bytes = *read;
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    // Example: with the 20 ms tick, a file written 5 ms before readTime counts as racy. Its next
    // lookup then reads it again even though its stamp is unchanged.
    const bool racy = stamp.mtime + kTimeTick >= readTime;
    // Same stamp and same content hash: the existing document is kept and only its flags are
    // refreshed, so current holders and new callers share one document.
    if (found != m_cache.end() && found->second.stamp == stamp && found->second.hash == hash) {
        found->second.racy = racy;
        found->second.checkedAt = now;
        return found->second.doc;
    }
    auto doc = std::make_shared<const IniDocument>(IniDocument::parseTaking(bytes));
    m_cache.insert_or_assign(path, Cached{stamp, hash, racy, now, doc});
    return doc;
}

void IniFile::invalidate(std::string_view file) {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_cache.find(trimName(file)); found != m_cache.end()) m_cache.erase(found);
}

void IniFile::pin(std::string_view file, std::shared_ptr<const IniDocument> doc) {
    std::lock_guard lock(m_mutex);
    m_pinned.insert_or_assign(std::string(trimName(file)), doc ? std::move(doc) : emptyDocument());
}

std::string IniFile::ReadIniValue(const std::string& file, std::string_view section, std::string_view key) {
    section = trimName(section);
    key = trimName(key);
    // An empty file, section or key name yields an empty value without reading anything.
    if (trimName(file).empty() || section.empty() || key.empty()) return {};
    return document(file)->value(section, key);
}

int IniFile::SectionNames(const std::string& file, std::vector<std::string>& names) {
    names = document(file)->sectionNames();
    return static_cast<int>(names.size());
}

std::vector<std::string> IniFile::sectionLines(const std::string& file, std::string_view section) {
    return document(file)->sectionLines(trimName(section));
}

int IniFile::SectionPairs(const std::string& file, std::string_view section, std::vector<std::string>& keys,
                          std::vector<std::string>& values) {
    keys.clear();
    values.clear();
    for (const std::string& line : sectionLines(file, section)) {
        const std::size_t eq = line.find('=');
        // A line without '=' is reported with an empty key and the whole line as its value.
        if (eq == std::string::npos) {
            keys.emplace_back();
            values.push_back(line);
        } else {
            keys.push_back(line.substr(0, eq));
            values.push_back(line.substr(eq + 1));
        }
    }
    return static_cast<int>(keys.size());
}

}  // namespace ovelin::catalogue
