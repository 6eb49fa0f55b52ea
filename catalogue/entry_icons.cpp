#include "catalogue/entry_icons.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "assets/embedded_assets.h"
#include "catalogue/catalogue_helpers.h"

namespace ovelin::catalogue {

namespace {

// Longest file name the usual file systems take, in bytes.
constexpr std::size_t kMaxFileName = 255;

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

EntryIcons::EntryIcons(std::filesystem::path workDir, platform::HttpClient& http)
    : m_workDir(std::move(workDir)), m_http(http) {}

bool EntryIcons::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.size() + 4 > kMaxFileName) return false;  // with ".ico"
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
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

// Keys read here: "Icon" picks a built-in picture; when it is empty, "ICONUrl" names a
// remote picture, fetched once and then kept in the cache file.
std::optional<std::string> EntryIcons::knownIcon(const IniDocument& catalogue, const std::string& name,
                                                 std::string* url) const {
    const std::string icon = catalogue.value(name, "Icon");
    if (!trimBlanks(icon).empty()) return std::string(builtInIcon(icon));

    std::string address = catalogue.value(name, "ICONUrl");
    if (trimBlanks(address).empty()) return std::string(assets::assetBytes("default_icon.png"));

    const auto cache = cacheFile(name);
    std::error_code ec;
    if (cache && std::filesystem::exists(*cache, ec)) {
        if (auto bytes = readWholeFile(*cache)) return *bytes;
        return std::string();  // exists but cannot be read: the view draws nothing, as for any bad file
    }
    if (url != nullptr) *url = std::move(address);
    return std::nullopt;
}

std::string EntryIcons::fetchedIcon(const std::string& name, int kind,
                                    const platform::HttpResponse& response) {
    if (response.ok && !response.body.empty()) {
        // A cache file that cannot be written is no failure: the bytes are still shown.
        if (const auto cache = cacheFile(name)) writeFileReplacing(*cache, response.body);
        return response.body;
    }
    return std::string(assets::assetBytes(kind == 4 ? "unavailable_icon.png" : "default_icon.png"));
}

std::string EntryIcons::ResolveEntryIcon(const IniDocument& catalogue, const std::string& name, int kind,
                                         std::stop_token stop) {
    std::string url;
    if (auto known = knownIcon(catalogue, name, &url)) return std::move(*known);
    const platform::HttpResponse response = m_http.fetch({url, kMaxIconBytes, {}, {}}, stop);
    if (stop.stop_requested()) return {};
    return fetchedIcon(name, kind, response);
}

}  // namespace ovelin::catalogue
