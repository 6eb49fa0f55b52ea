#pragma once

#include <string>
#include <string_view>

#include "catalogue/ini_file.h"
#include "platform/system_info.h"

namespace ovelin::download {

// Empty, or only half-width spaces and ideographic spaces (U+3000).
bool IsBlank(std::string_view text);

// Windows 7 or later: the command interpreter's version starts with 6.1, 10., 11., 6.2, 6.3 or 6.4.
bool IsModernWindows(const platform::SystemInfo& system);
bool IsWindows64(const platform::SystemInfo& system);

// The address chosen for an entry and the key it came from.
struct EntrySource {
    std::string url;  // may be blank
    std::string key;  // "x64SoftUrl", "x86SoftUrl", "NT5SoftUrl" or "SoftUrl"

    // The key of a checksum that goes with this address ("SHA256" gives "x64SHA256" for the
    // 64-bit address, "SHA256" for "SoftUrl").
    std::string checksumKey(std::string_view algorithm) const;
};

// The entry's download address for this machine, read from the catalogue copy.
EntrySource ResolveEntrySource(catalogue::IniFile& ini, const std::string& catalogueCopy,
                               const std::string& entryName, const platform::SystemInfo& system);
// Its address alone; may be blank.
std::string ResolveEntryUrl(catalogue::IniFile& ini, const std::string& catalogueCopy,
                            const std::string& entryName, const platform::SystemInfo& system);

}  // namespace ovelin::download
