/*
 * Picks which catalogue key holds an entry's download address on this machine, and keeps that key
 * so checksumKey can build the matching checksum key. IsWindows64 is asked first and
 * IsModernWindows second. When the chosen value is blank by IsBlank, ResolveEntrySource reads
 * SoftUrl instead.
 */
#include "download/url_resolver.h"

#include <array>

#include "catalogue/ini_file.h"

namespace ovelin::download {

bool IsBlank(std::string_view text) {
    // The three UTF-8 bytes of U+3000 are removed as one unit. Any other byte, a tab included,
    // makes the text not blank.
    constexpr std::string_view ideographicSpace = "\xE3\x80\x80";
    while (!text.empty()) {
        if (text.front() == ' ') {
            text.remove_prefix(1);
        } else if (text.starts_with(ideographicSpace)) {
            text.remove_prefix(ideographicSpace.size());
        } else {
            return false;
        }
    }
    return true;
}

bool IsModernWindows(const platform::SystemInfo& system) {
    static constexpr std::array<std::string_view, 6> modern = {"6.1", "10.", "11.", "6.2", "6.3", "6.4"};
    const std::string version = system.commandInterpreterVersion();
    // Only the first three characters are compared, so any version text starting with one of the
    // listed prefixes matches. Text shorter than three characters matches none of them.
    const std::string_view head = std::string_view(version).substr(0, 3);
    for (std::string_view prefix : modern) {
        if (head == prefix) {
            return true;
        }
    }
    return false;
}

bool IsWindows64(const platform::SystemInfo& system) {
    return system.is64BitOs();
}

// Catalogue keys: x64SoftUrl (64-bit), x86SoftUrl (32-bit Windows 7 and later), NT5SoftUrl
// (older 32-bit) and SoftUrl, the fallback when the chosen one is blank.
EntrySource ResolveEntrySource(catalogue::IniFile& ini, const std::string& catalogueCopy,
                               const std::string& entryName, const platform::SystemInfo& system) {
    std::string_view key = "NT5SoftUrl";
    // A 64-bit system always gets x64SoftUrl whatever its version. Only a 32-bit system that is
    // not modern gets NT5SoftUrl.
    if (IsWindows64(system)) {
        key = "x64SoftUrl";
    } else if (IsModernWindows(system)) {
        key = "x86SoftUrl";
    }
    std::string url = ini.ReadIniValue(catalogueCopy, entryName, key);
    // SoftUrl's value is returned even when it is blank too, so callers must still check url.
    if (IsBlank(url)) {
        key = "SoftUrl";
        url = ini.ReadIniValue(catalogueCopy, entryName, key);
    }
    return {std::move(url), std::string(key)};
}

std::string ResolveEntryUrl(catalogue::IniFile& ini, const std::string& catalogueCopy,
                            const std::string& entryName, const platform::SystemInfo& system) {
    return ResolveEntrySource(ini, catalogueCopy, entryName, system).url;
}

std::string EntrySource::checksumKey(std::string_view algorithm) const {
    constexpr std::string_view address = "SoftUrl";
    // Drops as many trailing characters as "SoftUrl" has, judging by length alone. "x64SoftUrl"
    // gives "x64", "SoftUrl" gives "", and a shorter key also gives "".
    const std::string_view prefix =
        std::string_view(key).substr(0, key.size() >= address.size() ? key.size() - address.size() : 0);
    return std::string(prefix) + std::string(algorithm);
}

}  // namespace ovelin::download
