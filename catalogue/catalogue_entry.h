#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ini_document.h"
#include "catalogue/ini_file.h"

namespace ovelin::catalogue {

// The catalogue document, as the program reads it. Every section and key name it reads is named
// here and nowhere else; names are compared without regard to ASCII letter case.
//
//   [Config]
//   state=1                  1 available, 0 maintenance, 2 withdrawn
//   [Type]
//   1=系统                    one category a line, in display order
//   [Windows 10]             one section per entry, named as its tile is titled
//   Type=系统                 its category
//   x64SoftUrl=https://...   the address for 64-bit Windows,
//   x86SoftUrl=https://...   for 32-bit Windows 7 and later,
//   NT5SoftUrl=https://...   for older 32-bit Windows,
//   SoftUrl=https://...      and for any, when the chosen one is blank
//   SHA256=..., MD5=...      checksums of the file of SoftUrl; x64SHA256, x64MD5 and so on go
//                            with the other addresses
//   File=Win10.iso           where the file is saved, below the download folder
//   parameter=/quiet         arguments when the downloaded program is started
//   Icon=10                  a built-in picture ("7", "XP", "10", "11", "Info")
//   ICONUrl=https://...      a remote picture, when Icon is empty
//   Time=2024-05-01          update date,
//   Bit=4.5GB                size,
//   describe=...             and description lines of its tile
//   describe1=...
inline constexpr std::string_view kConfigSection = "Config";
inline constexpr std::string_view kStateKey = "state";
inline constexpr std::string_view kCategoriesSection = "Type";

inline constexpr std::string_view kCategoryKey = "Type";
inline constexpr std::string_view kFileKey = "File";
inline constexpr std::string_view kParameterKey = "parameter";
inline constexpr std::string_view kIconKey = "Icon";
inline constexpr std::string_view kIconUrlKey = "ICONUrl";
inline constexpr std::string_view kTimeKey = "Time";
inline constexpr std::string_view kSizeKey = "Bit";
inline constexpr std::string_view kDescribeKey = "describe";
inline constexpr std::string_view kDescribe1Key = "describe1";

// The kinds of Windows an entry gives an address for, in the order the lint reports them.
enum class AddressKind { X64, X86, Nt5, General };

// An address key and the checksum keys of its file.
struct AddressKeys {
    std::string_view address;
    std::string_view sha256;
    std::string_view md5;
};
inline constexpr std::array<AddressKeys, 4> kAddressKeys = {{
    {"x64SoftUrl", "x64SHA256", "x64MD5"},
    {"x86SoftUrl", "x86SHA256", "x86MD5"},
    {"NT5SoftUrl", "NT5SHA256", "NT5MD5"},
    {"SoftUrl", "SHA256", "MD5"},
}};

constexpr const AddressKeys& addressKeys(AddressKind kind) {
    return kAddressKeys[static_cast<std::size_t>(kind)];
}

// One address of an entry with the checksums of its file, as written (not checked).
struct EntryAddress {
    std::string url;  // may be blank
    std::string sha256;
    std::string md5;
};

// Every key of one entry section, as the reader reads it (a missing key reads as empty).
struct CatalogueEntry {
    std::string name;                       // the section name
    std::string category;                   // Type
    std::array<EntryAddress, 4> addresses;  // by AddressKind
    std::string file;                       // File
    std::string parameter;                  // parameter
    std::string icon;                       // Icon
    std::string iconUrl;                    // ICONUrl
    std::string time;                       // Time
    std::string size;                       // Bit
    std::string describe;                   // describe
    std::string describe1;                  // describe1

    const EntryAddress& address(AddressKind kind) const { return addresses[static_cast<std::size_t>(kind)]; }
    // 4 for a tile with a download button ("SoftUrl" not blank), 3 for an information tile.
    int tileKind() const;
    // An announcement ("Icon" is "Info" in any letter case): never in the check list, never a download.
    bool isAnnouncement() const;
};

// "state" of section "Config"; empty when there is none.
std::string ReadServiceState(const IniDocument& catalogue);
// The categories of section "Type" in display order: each line's text after its first "=" (a line
// without one counts whole).
std::vector<std::string> ReadCategories(const IniDocument& catalogue);
// Sections that are not entries: "Config" and the category list "Type".
bool IsEntrySectionName(std::string_view name);

// The category of entry `name`, without reading the rest of it: a fill asks it of every section.
std::string_view EntryCategory(const IniDocument& catalogue, std::string_view name);

// Entry `name` (taken as it is) of a parsed catalogue, in one pass over its section's keys. A name
// without a section reads as an entry with every key empty.
CatalogueEntry ReadCatalogueEntry(const IniDocument& catalogue, std::string_view name);
// Entry `name` of the catalogue file `file`, with the reader's rules for names (blanks around the
// name ignored, an empty name reads nothing). The entry keeps `name` as given.
CatalogueEntry ReadCatalogueEntry(IniFile& ini, const std::string& file, std::string_view name);

}  // namespace ovelin::catalogue
