/*
 * Resolves the XDG base folders from the environment values passed in. ConfigHome, CacheHome and
 * DataHome use the value when it is an absolute path, else home plus the default below it, and
 * give an empty string when home is empty too. ConfigDirs splits a colon list and keeps only
 * absolute entries. It falls back to /etc/xdg only when the value is null or empty, so a list of
 * relative entries yields nothing.
 */
#include "platform/linux/xdg_directories.h"

#include <algorithm>
#include <string_view>

namespace ovelin::platform::xdg {

namespace {

bool absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string baseDirectory(const char* value, const std::string& home, std::string_view belowHome) {
    // A relative value is ignored entirely: "cache" with home "/home/u" gives "/home/u/.cache".
    if (value != nullptr && absolute(value)) return value;
    if (home.empty()) return {};
    return home + std::string(belowHome);
}

}  // namespace

std::string ConfigHome(const char* xdgConfigHome, const std::string& home) {
    return baseDirectory(xdgConfigHome, home, "/.config");
}

std::string CacheHome(const char* xdgCacheHome, const std::string& home) {
    return baseDirectory(xdgCacheHome, home, "/.cache");
}

std::string DataHome(const char* xdgDataHome, const std::string& home) {
    return baseDirectory(xdgDataHome, home, "/.local/share");
}

std::vector<std::string> ConfigDirs(const char* xdgConfigDirs) {
    const std::string_view dirs =
        xdgConfigDirs != nullptr && *xdgConfigDirs != '\0' ? xdgConfigDirs : "/etc/xdg";
    std::vector<std::string> folders;
    std::size_t start = 0;
    // "<=" so the segment after the last colon is also read: "/a::b:/c" splits into "/a", "", "b"
    // and "/c", of which only "/a" and "/c" are kept.
    while (start <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, colon - start);
        if (absolute(dir)) folders.emplace_back(dir);
        start = colon + 1;
    }
    return folders;
}

}  // namespace ovelin::platform::xdg
