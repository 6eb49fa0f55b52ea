#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "catalogue/ini_document.h"
#include "platform/http_client.h"

namespace ovelin::catalogue {

// The picture of an entry: a built-in one chosen by its "Icon" key, or the remote picture
// named by "ICONUrl", cached in the work folder as the entry name followed by ".ico". A cache
// file, once it exists, is used for that name for ever (never refreshed, never deleted).
class EntryIcons {
  public:
    EntryIcons(std::filesystem::path workDir, platform::HttpClient& http);

    // A remote icon larger than this is a failed fetch.
    static constexpr std::size_t kMaxIconBytes = 4u << 20;

    // Picture bytes for an entry of `kind` (4 downloadable, 3 information) of `catalogue`.
    // The bytes are not checked: whatever a cache file or the server holds is handed on.
    std::string ResolveEntryIcon(const IniDocument& catalogue, const std::string& name, int kind,
                                 std::stop_token stop = {});

    // The picture known without the network: a built-in one, the default one, or the cache
    // file's bytes. Nothing when the entry's remote icon has to be fetched from `*url`.
    std::optional<std::string> knownIcon(const IniDocument& catalogue, const std::string& name,
                                         std::string* url = nullptr) const;
    // The picture after the remote icon's fetch ended: the fetched bytes, then also in the
    // cache file; or, for a failed or empty fetch, the fallback of `kind` and no cache file.
    std::string fetchedIcon(const std::string& name, int kind, const platform::HttpResponse& response);

    // The entry's cache file, or nothing when the name is not a plain file name (empty, "."
    // or "..", a "/" or "\", a control character, or too long): such an entry never gets a
    // cache file, so nothing a catalogue says can place a file outside the work folder.
    std::optional<std::filesystem::path> cacheFile(std::string_view name) const;

    static bool isPlainFileName(std::string_view name);

  private:
    std::filesystem::path m_workDir;
    platform::HttpClient& m_http;
};

// Built-in pictures by the value of "Icon" ("7", "10", "11" exactly, "XP" and "Info" in any
// letter case, anything else the default icon).
std::string_view builtInIcon(std::string_view iconKey);

}  // namespace ovelin::catalogue
