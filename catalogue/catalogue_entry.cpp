/*
 * Reads one entry section of a parsed catalogue into a CatalogueEntry, and also reads the Config
 * state, the category list and a single entry's category. A table built once maps each key name,
 * lower-cased, to a Slot that points either at a string member of the entry or at one part of one
 * of its four addresses. One pass over the section's keys can then fill the whole entry. A bitset
 * indexed by slot number makes the first of any duplicate keys win. The IniFile overload trims the
 * name before reading and keeps the name as it was given.
 */
#include "catalogue/catalogue_entry.h"

#include <bitset>
#include <functional>
#include <unordered_map>

#include "catalogue/catalogue_helpers.h"
#include "platform/ascii_case.h"

namespace ovelin::catalogue {

namespace {

// Where the value of one key goes: a field of the entry, or a part of one of its addresses.
struct Slot {
    // The add lambda overwrites this with the table size at insertion, so the literal 0 in each
    // call is ignored and the slots are numbered 0 to 20. That is 9 fields plus 4 addresses times
    // 3 keys, which fits the 32-bit set in ReadCatalogueEntry.
    std::size_t number = 0;  // the slot's place in the table, to tell which are filled
    std::string CatalogueEntry::*field = nullptr;
    std::size_t address = 0;
    std::string EntryAddress::*part = nullptr;

    // A null field marks an address slot. The reference lets the caller assign the value straight
    // into the entry.
    std::string& in(CatalogueEntry& entry) const {
        return field != nullptr ? entry.*field : entry.addresses[address].*part;
    }
};

// With is_transparent and std::equal_to<>, find accepts a string_view, so the folded key buffer is
// looked up without building a std::string for every key.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Longer than any key in the table (the longest, such as "x64SoftUrl", has 10 characters). It also
// sizes the stack buffer the keys are folded into.
constexpr std::size_t kLongestKey = 16;

using SlotTable = std::unordered_map<std::string, Slot, NameHash, std::equal_to<>>;

// Every key of an entry by its name in lower case, as the document hands its keys out.
const SlotTable& slotsByKey() {
    // A function-local static is built exactly once, on the first call, even when several threads
    // call at the same time.
    static const SlotTable table = [] {
        SlotTable slots;
        const auto add = [&slots](std::string_view key, Slot slot) {
            slot.number = slots.size();
            slots.emplace(platform::AsciiLower(key), slot);
        };
        // The stored names are lower-cased, so every lookup must fold its key to lower case the
        // same way (see ReadCatalogueEntry).
        add(kCategoryKey, {0, &CatalogueEntry::category});
        add(kFileKey, {0, &CatalogueEntry::file});
        add(kParameterKey, {0, &CatalogueEntry::parameter});
        add(kIconKey, {0, &CatalogueEntry::icon});
        add(kIconUrlKey, {0, &CatalogueEntry::iconUrl});
        add(kTimeKey, {0, &CatalogueEntry::time});
        add(kSizeKey, {0, &CatalogueEntry::size});
        add(kDescribeKey, {0, &CatalogueEntry::describe});
        add(kDescribe1Key, {0, &CatalogueEntry::describe1});
        for (std::size_t i = 0; i < kAddressKeys.size(); ++i) {
            add(kAddressKeys[i].address, {0, nullptr, i, &EntryAddress::url});
            add(kAddressKeys[i].sha256, {0, nullptr, i, &EntryAddress::sha256});
            add(kAddressKeys[i].md5, {0, nullptr, i, &EntryAddress::md5});
        }
        return slots;
    }();
    return table;
}

}  // namespace

int CatalogueEntry::tileKind() const {
    // The General address is trimmed of ASCII blanks first, so "SoftUrl=   " gives 3, an
    // information tile.
    return trimBlanks(address(AddressKind::General).url).empty() ? 3 : 4;
}

bool CatalogueEntry::isAnnouncement() const {
    return equalsIgnoringCase(icon, "Info");
}

std::string ReadServiceState(const IniDocument& catalogue) {
    return catalogue.value(kConfigSection, kStateKey);
}

std::vector<std::string> ReadCategories(const IniDocument& catalogue) {
    std::vector<std::string> categories;
    for (const std::string& line : catalogue.sectionLines(kCategoriesSection)) {
        const std::size_t eq = line.find('=');
        // "1=系统" gives "系统". The text after '=' is kept untrimmed, and a line without '=' is taken
        // whole.
        categories.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
    }
    return categories;
}

bool IsEntrySectionName(std::string_view name) {
    return !equalsIgnoringCase(name, kConfigSection) && !equalsIgnoringCase(name, kCategoriesSection);
}

std::string_view EntryCategory(const IniDocument& catalogue, std::string_view name) {
    return catalogue.valueView(name, kCategoryKey);
}

CatalogueEntry ReadCatalogueEntry(const IniDocument& catalogue, std::string_view name) {
    CatalogueEntry entry;
    entry.name = name;
    const SlotTable& slots = slotsByKey();
    // The set has room for 32 slots and the table uses 21.
    std::bitset<32> filled;  // the first of duplicate keys wins
    char folded[kLongestKey];
    catalogue.forEachValue(name, [&](std::string_view key, std::string_view value) {
        // This check comes before the copy into the 16-byte buffer, so a longer key is never
        // written into it.
        if (key.size() > kLongestKey) return;  // no key of an entry is that long
        for (std::size_t i = 0; i < key.size(); ++i) folded[i] = platform::AsciiLower(key[i]);
        const auto slot = slots.find(std::string_view(folded, key.size()));
        // Unknown keys, and keys whose slot an earlier line already filled, are skipped, so
        // "TYPE=a" followed by "type=b" keeps "a".
        if (slot == slots.end() || filled[slot->second.number]) return;
        filled[slot->second.number] = true;
        slot->second.in(entry) = value;
    });
    return entry;
}

CatalogueEntry ReadCatalogueEntry(IniFile& ini, const std::string& file, std::string_view name) {
    const std::string_view section = IniFile::trimName(name);
    // An empty trimmed name returns an entry with only its name set, without asking ini for the
    // document.
    if (section.empty()) {
        CatalogueEntry entry;
        entry.name = name;
        return entry;
    }
    CatalogueEntry entry = ReadCatalogueEntry(*ini.document(file), section);
    entry.name = name;
    return entry;
}

}  // namespace ovelin::catalogue
