#include "catalogue/catalogue_entry.h"

#include <functional>
#include <unordered_map>

#include "catalogue/catalogue_helpers.h"
#include "platform/ascii_case.h"

namespace ovelin::catalogue {

namespace {

// Where the value of one key goes: a field of the entry, or a part of one of its addresses.
struct Slot {
    std::string CatalogueEntry::*field = nullptr;
    std::size_t address = 0;
    std::string EntryAddress::*part = nullptr;

    std::string& in(CatalogueEntry& entry) const {
        return field != nullptr ? entry.*field : entry.addresses[address].*part;
    }
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using SlotTable = std::unordered_map<std::string, Slot, NameHash, std::equal_to<>>;

// Every key of an entry by its name in lower case, as the document hands its keys out.
const SlotTable& slotsByKey() {
    static const SlotTable table = [] {
        SlotTable slots;
        const auto add = [&slots](std::string_view key, Slot slot) {
            slots.emplace(platform::AsciiLower(key), slot);
        };
        add(kCategoryKey, {&CatalogueEntry::category});
        add(kFileKey, {&CatalogueEntry::file});
        add(kParameterKey, {&CatalogueEntry::parameter});
        add(kIconKey, {&CatalogueEntry::icon});
        add(kIconUrlKey, {&CatalogueEntry::iconUrl});
        add(kTimeKey, {&CatalogueEntry::time});
        add(kSizeKey, {&CatalogueEntry::size});
        add(kDescribeKey, {&CatalogueEntry::describe});
        add(kDescribe1Key, {&CatalogueEntry::describe1});
        for (std::size_t i = 0; i < kAddressKeys.size(); ++i) {
            add(kAddressKeys[i].address, {nullptr, i, &EntryAddress::url});
            add(kAddressKeys[i].sha256, {nullptr, i, &EntryAddress::sha256});
            add(kAddressKeys[i].md5, {nullptr, i, &EntryAddress::md5});
        }
        return slots;
    }();
    return table;
}

}  // namespace

int CatalogueEntry::tileKind() const {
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
    catalogue.forEachValue(name, [&](std::string_view key, const std::string& value) {
        if (const auto slot = slots.find(key); slot != slots.end()) slot->second.in(entry) = value;
    });
    return entry;
}

CatalogueEntry ReadCatalogueEntry(IniFile& ini, const std::string& file, std::string_view name) {
    const std::string_view section = IniFile::trimName(name);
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
