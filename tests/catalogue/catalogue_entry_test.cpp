/*
 * Tests how catalogue entries, the service state, the categories and section names are read from
 * catalogue files and parsed documents. The entry reader is checked against IniFile's ReadIniValue
 * on the same file, so key case, trimming, unquoting, duplicate keys, name matching and missing
 * files must give what the reader gives. Other tests use IniDocument::parse directly, for
 * duplicate sections, for the Config and Type sections, and for the kind of tile and announcement
 * test of an entry.
 */
#include "catalogue/catalogue_entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovelin::catalogue {
namespace {

// Each key of an entry as a catalogue author writes it, and the field of the entry it fills.
struct KeyField {
    // The key as written in the file; field returns the entry member that key must fill.
    const char* key;
    std::function<const std::string&(const CatalogueEntry&)> field;
};

// Shortens the lambdas below; each address kind has its own url, sha256 and md5.
const EntryAddress& at(const CatalogueEntry& e, AddressKind kind) {
    return e.address(kind);
}

// Built once and kept for the whole run, because the returned references must stay valid. "Bit"
// fills size, and the four address kinds each take three keys.
const std::vector<KeyField>& everyKey() {
    static const std::vector<KeyField> keys = {
        {"Type", [](const CatalogueEntry& e) -> const std::string& { return e.category; }},
        {"x64SoftUrl",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X64).url; }},
        {"x64SHA256",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X64).sha256; }},
        {"x64MD5", [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X64).md5; }},
        {"x86SoftUrl",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X86).url; }},
        {"x86SHA256",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X86).sha256; }},
        {"x86MD5", [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::X86).md5; }},
        {"NT5SoftUrl",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::Nt5).url; }},
        {"NT5SHA256",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::Nt5).sha256; }},
        {"NT5MD5", [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::Nt5).md5; }},
        {"SoftUrl",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::General).url; }},
        {"SHA256",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::General).sha256; }},
        {"MD5",
         [](const CatalogueEntry& e) -> const std::string& { return at(e, AddressKind::General).md5; }},
        {"File", [](const CatalogueEntry& e) -> const std::string& { return e.file; }},
        {"parameter", [](const CatalogueEntry& e) -> const std::string& { return e.parameter; }},
        {"Icon", [](const CatalogueEntry& e) -> const std::string& { return e.icon; }},
        {"ICONUrl", [](const CatalogueEntry& e) -> const std::string& { return e.iconUrl; }},
        {"Time", [](const CatalogueEntry& e) -> const std::string& { return e.time; }},
        {"Bit", [](const CatalogueEntry& e) -> const std::string& { return e.size; }},
        {"describe", [](const CatalogueEntry& e) -> const std::string& { return e.describe; }},
        {"describe1", [](const CatalogueEntry& e) -> const std::string& { return e.describe1; }},
    };
    return keys;
}

// A value of its own for every key: a field filled from the wrong key shows.
std::string valueOf(const std::string& key) {
    // Each value names its own key, so a field filled from the wrong key fails the comparison.
    return "值 of " + key;
}

class CatalogueEntryTest : public ::testing::Test {
  protected:
    // Written in binary mode, so the "\r\n" line ends reach the reader unchanged.
    void write(const std::string& text) { std::ofstream(m_file, std::ios::binary) << text; }

    testing::TempDir m_dir;
    std::string m_file = m_dir.file("dir.dll");
    IniFile m_ini;
};

// Every key lands in its own field, exactly as the reader hands out the value by that key: names
// in any letter case, values trimmed and unquoted, the first of a duplicate key.
TEST_F(CatalogueEntryTest, EveryKeyIsReadAsTheReaderReadsIt) {
    // A section before the entry, [其他] with its own File, checks that keys are read only from the
    // asked section.
    std::string text = "[Config]\r\nstate=1\r\n[其他]\r\nFile=other\r\n[条目 A]\r\n";
    bool upper = false;
    for (const KeyField& k : everyKey()) {
        std::string key = k.key;
        // Every other key in capitals: the reader folds letter case.
        if ((upper = !upper)) {
            for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Spaces around "=", the quotes and the space after the closing quote must all be dropped
        // from the value.
        text += key + " = \"" + valueOf(k.key) + "\" \r\n";
    }
    // The second File and Type come after the first ones and must not win.
    text += "File=second\r\nType=second\r\n";
    write(text);

    const CatalogueEntry entry = ReadCatalogueEntry(m_ini, m_file, "条目 A");
    EXPECT_EQ(entry.name, "条目 A");
    for (const KeyField& k : everyKey()) {
        EXPECT_EQ(k.field(entry), valueOf(k.key)) << k.key;
        // The field must also equal what the reader returns by that key.
        EXPECT_EQ(k.field(entry), m_ini.ReadIniValue(m_file, "条目 A", k.key)) << k.key;
    }
}

TEST_F(CatalogueEntryTest, NamesAreTakenWithTheReadersRules) {
    // A nameless section, "Win 10" and "x". Each asked name below must find the file the reader
    // finds.
    write("[]\nFile=nameless\n[Win 10]\nFile=w.iso\n[x]\nFile=x.iso\n");
    const struct {
        const char* asked;
        const char* file;
    } cases[] = {
        {"Win 10", "w.iso"},
        {"win 10", "w.iso"},
        {" \tWin 10\t ", "w.iso"},
        {"\x01Win 10", "w.iso"},
        {"Win  10", ""},
        {"Missing", ""},
        {"", ""},
        {"  ", ""},
        {"x", "x.iso"},
    };
    for (const auto& c : cases) {
        const CatalogueEntry entry = ReadCatalogueEntry(m_ini, m_file, c.asked);
        EXPECT_EQ(entry.file, c.file) << '"' << c.asked << '"';
        EXPECT_EQ(entry.file, m_ini.ReadIniValue(m_file, c.asked, "File")) << '"' << c.asked << '"';
        // The name keeps its spaces and case as asked, even where it matched a section written
        // otherwise.
        EXPECT_EQ(entry.name, c.asked);  // kept as asked: messages name the entry so
    }
    // A missing file reads as an empty catalogue.
    const CatalogueEntry none = ReadCatalogueEntry(m_ini, m_dir.file("missing.dll"), "Win 10");
    EXPECT_TRUE(none.file.empty());
    EXPECT_TRUE(none.address(AddressKind::General).url.empty());
}

// Of duplicate sections only the first is read, whole.
TEST_F(CatalogueEntryTest, ADuplicateSectionIsNeverMixedIn) {
    // [E] and [e] are one name to the reader, so the second section's Time must not appear and its
    // Type and File must not replace the first's.
    const IniDocument doc =
        IniDocument::parse("[E]\nType=A\nFile=first\n[e]\nType=B\nTime=later\nFile=second\n");
    const CatalogueEntry entry = ReadCatalogueEntry(doc, "E");
    EXPECT_EQ(entry.category, "A");
    EXPECT_EQ(entry.file, "first");
    EXPECT_EQ(entry.time, "");
    EXPECT_EQ(EntryCategory(doc, "e"), "A");
}

TEST(CatalogueDocument, StateCategoriesAndEntrySections) {
    // The Config and Type sections are found in any letter case, and ";3=comment" is a comment
    // line, not a category.
    const IniDocument doc = IniDocument::parse(
        "[config]\nSTATE=2\n[TYPE]\n1=系统\n2 = 工具\n软件\n;3=comment\n"
        "[Info]\nType=工具\nIcon=info\n[Tool]\nType=工具\nSoftUrl= "
        "\t\n[Disk]\nType=系统\nSoftUrl=http://h/d\n");
    EXPECT_EQ(ReadServiceState(doc), "2");
    // Without a Config section, the state is empty.
    EXPECT_EQ(ReadServiceState(IniDocument::parse("[Other]\nstate=1\n")), "");
    // The text after the first "=" as the reader splits it (not trimmed), a line without one whole.
    EXPECT_EQ(ReadCategories(doc), (std::vector<std::string>{"系统", " 工具", "软件"}));
    EXPECT_TRUE(ReadCategories(IniDocument::parse("[Config]\nstate=1\n")).empty());

    // Only Config and Type, in any letter case, are not entry sections. A near name such as
    // "Types", " Type" or "Config1" counts as an entry.
    for (const char* name : {"Config", "CONFIG", "type", "Type"})
        EXPECT_FALSE(IsEntrySectionName(name)) << name;
    for (const char* name : {"Info", "Tool", "Types", " Type", "Config1"})
        EXPECT_TRUE(IsEntrySectionName(name)) << name;

    EXPECT_EQ(EntryCategory(doc, "Info"), "工具");
    EXPECT_EQ(EntryCategory(doc, "missing"), "");
    // An entry with an address has tile kind 4. A SoftUrl of only a space and a tab counts as none
    // and gives kind 3, as Info with no address does.
    EXPECT_EQ(ReadCatalogueEntry(doc, "Disk").tileKind(), 4);
    EXPECT_EQ(ReadCatalogueEntry(doc, "Tool").tileKind(), 3);  // a blank address is no download
    EXPECT_EQ(ReadCatalogueEntry(doc, "Info").tileKind(), 3);
    EXPECT_TRUE(ReadCatalogueEntry(doc, "Info").isAnnouncement());
    EXPECT_FALSE(ReadCatalogueEntry(doc, "Disk").isAnnouncement());
}

}  // namespace
}  // namespace ovelin::catalogue
