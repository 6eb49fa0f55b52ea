#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "catalogue/catalogue_entry.h"
#include "platform/http_client.h"

namespace ovelin::catalogue {

// The picture of an entry: a built-in one chosen by its icon key, or, when that is empty, the
// remote picture its icon address names, cached in the work folder as the entry name followed by
// ".ico". Only a successful answer whose bytes are a picture is cached; anything else gives the
// fallback icon and caches nothing. A cached icon is checked again with a conditional request at
// most once a day (kRefreshInterval): an unchanged answer keeps it, a new picture replaces it, a
// failure keeps it. The validators and the time of that check are kept in a small record per
// entry beside the cache file, and sent only to the address they came from.
class EntryIcons {
  public:
    EntryIcons(std::filesystem::path workDir, platform::HttpClient& http);

    // A remote icon larger than this is a failed fetch.
    static constexpr std::size_t kMaxIconBytes = 4u << 20;
    // How long a cached icon is used before it is checked with the server again.
    static constexpr std::chrono::hours kRefreshInterval{24};

    // Picture bytes for an entry of `kind` (4 downloadable, 3 information), fetched on this
    // thread when it is not cached yet (no refresh of a cached one).
    std::string ResolveEntryIcon(const CatalogueEntry& entry, int kind, std::stop_token stop = {});

    // The picture known without the network: a built-in one, the default one, or the cache
    // file's picture. Nothing when the entry's remote icon has to be fetched from `*url`.
    // When a cached picture is due for its check, `*refresh` gets the conditional request.
    std::optional<std::string> knownIcon(const CatalogueEntry& entry, std::string* url = nullptr,
                                         std::optional<platform::HttpRequest>* refresh = nullptr) const;
    // The picture after the remote icon's first fetch ended: the fetched picture, then also in
    // the cache file; or, for a failed fetch or bytes that are no picture, the fallback of
    // `kind` and no cache file.
    std::string fetchedIcon(const std::string& name, int kind, const std::string& url,
                            const platform::HttpResponse& response);
    // The answer to a cached icon's check: a new picture (also written to the cache file), or
    // nothing when the cached one stays (unchanged, or the check failed).
    std::optional<std::string> refreshedIcon(const std::string& name, const std::string& url,
                                             const platform::HttpResponse& response);

    // The entry's cache file, or nothing when the name is not a plain file name (empty, "."
    // or "..", a "/" or "\", a control character, or too long): such an entry never gets a
    // cache file, so nothing a catalogue says can place a file outside the work folder.
    std::optional<std::filesystem::path> cacheFile(std::string_view name) const;
    // The record of the cache file's last check (address, ETag, Last-Modified; its time is the
    // time of the check). A short hidden name derived from the entry name.
    std::filesystem::path checkFile(std::string_view name) const;

    static bool isPlainFileName(std::string_view name);

  private:
    // Writes the check record: `url` answered with these validators just now.
    void recordCheck(const std::string& name, const std::string& url, const std::string& etag,
                     const std::string& lastModified);

    std::filesystem::path m_workDir;
    platform::HttpClient& m_http;
};

// Whether `bytes` start as a picture the views decode: PNG, GIF, JPEG, BMP or a Windows icon.
// An error page, an empty answer or any other file is no picture.
bool looksLikePicture(std::string_view bytes);

// Built-in pictures by the value of "Icon" ("7", "10", "11" exactly, "XP" and "Info" in any
// letter case, anything else the default icon).
std::string_view builtInIcon(std::string_view iconKey);

}  // namespace ovelin::catalogue
