/*
 * Picks the picture for a catalogue entry and keeps remote pictures in a cache in the work folder.
 * knownIcon answers without the network, from a built-in key, the default picture or a valid cache
 * file; otherwise it hands back the address to fetch, and it can build a conditional request when
 * the check record is old. fetchedIcon and refreshedIcon take the answers to those requests and
 * write the cache file, then the check record. ResolveEntryIcon chains knownIcon, one fetch and
 * fetchedIcon on the calling thread.
 */
#include "catalogue/entry_icons.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "assets/embedded_assets.h"
#include "catalogue/catalogue_helpers.h"

namespace ovelin::catalogue {

namespace {

// Longest file name the usual file systems take, in bytes.
constexpr std::size_t kMaxFileName = 255;

}  // namespace

EntryIcons::EntryIcons(std::filesystem::path workDir, platform::HttpClient& http)
    : m_workDir(std::move(workDir)), m_http(http) {}

bool EntryIcons::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // ".ico" is added to the name, so the name plus four bytes must fit within 255.
    if (name.size() + 4 > kMaxFileName) return false;  // with ".ico"
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // A separator would leave the work folder, and control bytes 0x00 to 0x1F and DEL are
        // refused as well.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::optional<std::filesystem::path> EntryIcons::cacheFile(std::string_view name) const {
    if (!isPlainFileName(name)) return std::nullopt;
    return m_workDir / (std::string(name) + ".ico");
}

std::string_view builtInIcon(std::string_view icon) {
    if (icon == "7") return assets::assetBytes("icon_7.png");
    if (equalsIgnoringCase(icon, "XP")) return assets::assetBytes("icon_xp.png");
    if (icon == "10") return assets::assetBytes("icon_10.png");
    if (icon == "11") return assets::assetBytes("icon_11.png");
    if (equalsIgnoringCase(icon, "Info")) return assets::assetBytes("icon_info.png");
    return assets::assetBytes("default_icon.png");
}

bool looksLikePicture(std::string_view bytes) {
    using namespace std::string_view_literals;
    // Each test compares the opening bytes of one format; the BMP and icon tests also need enough
    // bytes for their headers.
    return bytes.starts_with("\x89PNG\r\n\x1a\n"sv) || bytes.starts_with("GIF87a"sv) ||
           bytes.starts_with("GIF89a"sv) || bytes.starts_with("\xFF\xD8\xFF"sv) ||
           (bytes.size() >= 26 && bytes.starts_with("BM"sv)) ||
           (bytes.size() >= 22 && bytes.starts_with("\0\0\1\0"sv) && bytes[4] + bytes[5] != 0);
}

std::filesystem::path EntryIcons::checkFile(std::string_view name) const {
    // The record's name is a 64-bit hash of the entry name written as 16 hex digits, so any name,
    // even one with no plain file name, gets a short file of fixed shape; the record keeps the
    // full name because two names can share a hash.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return m_workDir / (std::string(".icon-") + text + ".check");
}

namespace {

// The check record: a version line, the entry name (two names could share a record's file
// name), the address, the ETag and the Last-Modified. Any other shape reads as no record.
constexpr std::string_view kCheckVersion = "ovelin icon check 1";

struct IconCheck {
    std::string name;
    std::string url;
    std::string etag;
    std::string lastModified;
    std::filesystem::file_time_type at;
};

// A missing file fails the first getline, so it reads as no record, like any other wrong shape.
std::optional<IconCheck> readCheck(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string version;
    IconCheck check;
    if (!std::getline(in, version) || version != kCheckVersion || !std::getline(in, check.name) ||
        !std::getline(in, check.url) || !std::getline(in, check.etag) ||
        !std::getline(in, check.lastModified))
        return std::nullopt;
    std::error_code ec;
    check.at = std::filesystem::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return check;
}

bool isOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

void EntryIcons::recordCheck(const std::string& name, const std::string& url, const std::string& etag,
                             const std::string& lastModified) {
    const std::filesystem::path file = checkFile(name);
    std::error_code ec;
    // A name or address with a line break would shift the record's lines, so it gets no record.
    // Any old record is removed, and the icon is then due again at the next knownIcon.
    if (!isOneLine(name) || !isOneLine(url) ||
        !writeFileReplacing(file, std::string(kCheckVersion) + "\n" + name + "\n" + url + "\n" + etag + "\n" +
                                      lastModified + "\n"))
        std::filesystem::remove(file, ec);
}

std::optional<std::string> EntryIcons::knownIcon(const CatalogueEntry& entry, std::string* url,
                                                 std::optional<platform::HttpRequest>* refresh) const {
    // Any non-blank key picks a built-in picture, the default one for an unknown key, and the
    // address is never used.
    if (!trimBlanks(entry.icon).empty()) return std::string(builtInIcon(entry.icon));

    const std::string& name = entry.name;
    std::string address = entry.iconUrl;
    if (trimBlanks(address).empty()) return std::string(assets::assetBytes("default_icon.png"));

    const auto cache = cacheFile(name);
    std::error_code ec;
    // A name that is no plain file name has no cache file, so its icon is fetched each time.
    if (cache && std::filesystem::exists(*cache, ec)) {
        std::optional<std::string> bytes = readWholeFile(*cache);
        // A cache file that holds no picture (an error page an older version kept) is fetched
        // again.
        if (bytes && looksLikePicture(*bytes)) {
            if (refresh != nullptr) {
                const std::optional<IconCheck> check = readCheck(checkFile(name));
                // Due when there is no record, when the record belongs to another name, when it is
                // a day old or more, or when its time lies in the future.
                const bool due =
                    !check || check->name != name ||
                    std::filesystem::file_time_type::clock::now() - check->at >= kRefreshInterval ||
                    check->at > std::filesystem::file_time_type::clock::now();
                if (due) {
                    platform::HttpRequest request{address, kMaxIconBytes, {}, {}};
                    // Validators go only to the address they came from.
                    if (check && check->name == name && check->url == address) {
                        request.ifNoneMatch = check->etag;
                        request.ifModifiedSince = check->lastModified;
                    }
                    *refresh = std::move(request);
                }
            }
            return bytes;
        }
    }
    if (url != nullptr) *url = std::move(address);
    return std::nullopt;
}

std::string EntryIcons::fetchedIcon(const std::string& name, int kind, const std::string& url,
                                    const platform::HttpResponse& response) {
    if (response.succeeded() && looksLikePicture(response.body)) {
        // A cache file that cannot be written is no failure: the bytes are still shown.
        if (const auto cache = cacheFile(name); cache && writeFileReplacing(*cache, response.body))
            recordCheck(name, url, response.etag, response.lastModified);
        return response.body;
    }
    // The fallback depends on kind: 4 (downloadable) gets the unavailable picture, any other kind
    // gets the default one.
    return std::string(assets::assetBytes(kind == 4 ? "unavailable_icon.png" : "default_icon.png"));
}

std::optional<std::string> EntryIcons::refreshedIcon(const std::string& name, const std::string& url,
                                                     const platform::HttpResponse& response) {
    // The record is read before anything is written, because recordCheck below replaces it.
    const std::optional<IconCheck> check = readCheck(checkFile(name));
    if (response.succeeded() && looksLikePicture(response.body)) {
        if (const auto cache = cacheFile(name); cache && writeFileReplacing(*cache, response.body)) {
            recordCheck(name, url, response.etag, response.lastModified);
            return response.body;
        }
        // A new picture that cannot be cached is not returned, so the cached one stays; no record
        // is written, so the icon stays due.
        return std::nullopt;
    }
    // Unchanged, or the check failed: the cached picture stays, and is checked again a day
    // later; the validators it has stay with it (only those of its own address).
    const bool same = check && check->name == name && check->url == url;
    // The record is rewritten even after a failure, which restarts the day, so a failing server is
    // asked at most once a day; validators from another address are dropped.
    recordCheck(name, url, same ? check->etag : std::string(), same ? check->lastModified : std::string());
    return std::nullopt;
}

std::string EntryIcons::ResolveEntryIcon(const CatalogueEntry& entry, int kind, std::stop_token stop) {
    std::string url;
    if (auto known = knownIcon(entry, &url)) return std::move(*known);
    const platform::HttpResponse response = m_http.fetch({url, kMaxIconBytes, {}, {}}, stop);
    // A stopped fetch returns empty bytes and writes nothing to the cache.
    if (stop.stop_requested()) return {};
    return fetchedIcon(entry.name, kind, url, response);
}

}  // namespace ovelin::catalogue
