#include "catalogue/url_resolver.h"

#include <array>

#include "catalogue/catalogue_helpers.h"

namespace ovelin::catalogue {

bool IsModernWindows(const platform::SystemInfo& system) {
    static constexpr std::array<std::string_view, 6> modern = {"6.1", "10.", "11.", "6.2", "6.3", "6.4"};
    const std::string version = system.commandInterpreterVersion();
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

bool IsDownloadableAddress(std::string_view url) {
    static constexpr std::array<std::string_view, 4> schemes = {"http://", "https://", "ftp://", "sftp://"};
    for (std::string_view scheme : schemes) {
        if (url.size() > scheme.size() && equalsIgnoringCase(url.substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}

// The 64-bit address, the 32-bit one of Windows 7 and later or the one of older 32-bit Windows,
// and the general one as the fallback when the chosen one is blank.
EntrySource ResolveEntrySource(const CatalogueEntry& entry, const platform::SystemInfo& system) {
    AddressKind kind = AddressKind::Nt5;
    if (IsWindows64(system)) {
        kind = AddressKind::X64;
    } else if (IsModernWindows(system)) {
        kind = AddressKind::X86;
    }
    if (IsBlank(entry.address(kind).url)) kind = AddressKind::General;
    const EntryAddress& address = entry.address(kind);
    return {address.url, addressKeys(kind).address, ChooseChecksum(address.sha256, address.md5)};
}

}  // namespace ovelin::catalogue
