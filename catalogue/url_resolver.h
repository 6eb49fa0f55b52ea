#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_entry.h"
#include "catalogue/expected_checksum.h"
#include "platform/system_info.h"

namespace ovelin::catalogue {

// Windows 7 or later: the command interpreter's version starts with 6.1, 10., 11., 6.2, 6.3 or 6.4.
bool IsModernWindows(const platform::SystemInfo& system);
bool IsWindows64(const platform::SystemInfo& system);

// True for addresses aria2 downloads (http, https, ftp, sftp; scheme case ignored). Anything
// else is refused before aria2 starts, so a catalogue value can never be read as an option.
bool IsDownloadableAddress(std::string_view url);

// The address chosen for an entry, the key it came from, and the checksum of its file.
struct EntrySource {
    std::string url;       // may be blank
    std::string_view key;  // its address key (one of kAddressKeys)
    // The checksum that goes with this address, never another one's; none: no check.
    std::optional<ExpectedChecksum> checksum;
};

// The entry's download address for this machine: the one for its kind of Windows, and the
// general one when that is blank.
EntrySource ResolveEntrySource(const CatalogueEntry& entry, const platform::SystemInfo& system);

}  // namespace ovelin::catalogue
