/*
 * Checks SettingsTable, which reads and writes typed settings (number, flag, text) as text values
 * in a settings store. A read gives the stored value if it parses and fits, and otherwise gives
 * the declared default. A bad stored value also reports one SettingNote through the callback,
 * however often it is read. Writes are range-checked before they reach the store. The last test
 * pins the key and value name of the download folder setting.
 */
#include "storage/settings_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/memory_settings_store.h"

namespace ovelin::storage {
namespace {

using namespace std::string_literals;

// Settings of each type, as later ones will be declared.
constexpr NumberSetting kConnections{"SOFTWARE\\VekKwu", "Connections", 4, 1, 16};
// Arguments are key, value name, default, least and most; a negative range shows that signed
// values round-trip as text.
constexpr NumberSetting kOffset{"SOFTWARE\\VekKwu", "Offset", -5, -10, 10};
constexpr FlagSetting kNotify{"SOFTWARE\\VekKwu", "Notify", true};
constexpr TextSetting kProxy{"SOFTWARE\\VekKwu", "Proxy", "direct"};

class SettingsTableTest : public ::testing::Test {
  protected:
    platform::MemorySettingsStore m_store;
    std::vector<SettingNote> m_notes;
    // The callback collects every note, so the tests can count them.
    SettingsTable m_table{m_store, [this](const SettingNote& note) { m_notes.push_back(note); }};
};

struct ReadCase {
    const char* name;
    std::optional<std::string> stored;  // nothing: no value stored
    std::int64_t connections;           // what kConnections reads
    // The exact reason text the note must carry.
    const char* why;                    // the note; null: none
};

class NumberReads : public SettingsTableTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(NumberReads, GiveTheValueOrTheDefaultWithOneNote) {
    const ReadCase& c = GetParam();
    if (c.stored) m_store.write(kConnections.key, kConnections.name, *c.stored);
    // Read twice on purpose: the second read must give the same value without adding a note.
    EXPECT_EQ(m_table.get(kConnections), c.connections);
    EXPECT_EQ(m_table.get(kConnections), c.connections);
    if (c.why == nullptr) {
        EXPECT_TRUE(m_notes.empty());
        return;
    }
    ASSERT_EQ(m_notes.size(), 1u) << "said once, however often it is read";
    EXPECT_EQ(m_notes[0].key, "SOFTWARE\\VekKwu");
    EXPECT_EQ(m_notes[0].name, "Connections");
    // The note keeps the stored text up to the first zero byte; find returns npos when there is
    // none, so substr then keeps the whole text.
    EXPECT_EQ(m_notes[0].stored, c.stored->substr(0, c.stored->find('\0')));
    EXPECT_EQ(m_notes[0].why, c.why);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberReads,
    ::testing::Values(ReadCase{"Missing", std::nullopt, 4, nullptr}, ReadCase{"Good", "8", 8, nullptr},
                      ReadCase{"Least", "1", 1, nullptr}, ReadCase{"Most", "16", 16, nullptr},
                      ReadCase{"UpToAZeroByte", "12\0junk"s, 12, nullptr},
                      ReadCase{"BelowTheRange", "0", 4, "not within 1 to 16"},
                      ReadCase{"AboveTheRange", "17", 4, "not within 1 to 16"},
                      ReadCase{"Huge", "99999999999999999999", 4, "not a whole number"},
                      ReadCase{"Empty", "", 4, "not a whole number"},
                      ReadCase{"Words", "eight", 4, "not a whole number"},
                      ReadCase{"Fraction", "8.5", 4, "not a whole number"},
                      ReadCase{"Spaces", " 8", 4, "not a whole number"},
                      ReadCase{"RawDword", "\x08\x00\x00\x00"s, 4, "not a whole number"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTableTest, FlagsAndTextsReadAsStoredOrAsTheirDefault) {
    EXPECT_EQ(m_table.get(kNotify), true);
    EXPECT_EQ(m_table.get(kProxy), "direct");
    // A flag is stored as "1" or "0".
    m_store.write(kNotify.key, kNotify.name, "0");
    m_store.write(kProxy.key, kProxy.name, "http://127.0.0.1:3128 代理");
    EXPECT_EQ(m_table.get(kNotify), false);
    EXPECT_EQ(m_table.get(kProxy), "http://127.0.0.1:3128 代理");
    EXPECT_TRUE(m_notes.empty());

    m_store.write(kNotify.key, kNotify.name, "yes");
    // Bytes that are not valid UTF-8 give the default text and a note, once despite the two reads
    // below.
    m_store.write(kProxy.key, kProxy.name, "\xff\xfe");
    EXPECT_EQ(m_table.get(kNotify), true);
    EXPECT_EQ(m_table.get(kProxy), "direct");
    EXPECT_EQ(m_table.get(kProxy), "direct");
    // Notes arrive in the order the bad values were first read.
    ASSERT_EQ(m_notes.size(), 2u);
    EXPECT_EQ(m_notes[0].name, "Notify");
    EXPECT_EQ(m_notes[0].why, "not 1 or 0");
    EXPECT_EQ(m_notes[1].name, "Proxy");
    EXPECT_EQ(m_notes[1].why, "not UTF-8 text");
}

TEST_F(SettingsTableTest, WritesAreStoredAsTextAndAValueOutOfRangeIsRefused) {
    EXPECT_TRUE(m_table.set(kOffset, -10));
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", "Offset"), "-10");
    EXPECT_EQ(m_table.get(kOffset), -10);
    // Out-of-range values are refused before reaching the store, so the earlier -10 stays and
    // Connections is still unset.
    EXPECT_FALSE(m_table.set(kOffset, 11));
    EXPECT_FALSE(m_table.set(kConnections, 0));
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", "Offset"), "-10");
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", "Connections"), std::nullopt);
    EXPECT_TRUE(m_table.set(kNotify, false));
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", "Notify"), "0");
    EXPECT_TRUE(m_table.set(kProxy, "socks5://h"));
    EXPECT_EQ(m_table.get(kProxy), "socks5://h");

    m_store.setWritable(false);
    // A write the store refuses returns false but adds no note; notes come only from reads.
    EXPECT_FALSE(m_table.set(kNotify, true));
    EXPECT_TRUE(m_notes.empty());
}

// The download folder is where it always was: value "VekPath" of "SOFTWARE\VekKwu", as text.
TEST_F(SettingsTableTest, TheDownloadFolderKeepsItsPlace) {
    // With nothing stored, the download folder reads as empty text, its default.
    EXPECT_EQ(m_table.get(settings::kDownloadFolder), "");
    m_store.write("SOFTWARE\\VekKwu", "VekPath", "E:\\OSDownload");
    EXPECT_EQ(m_table.get(settings::kDownloadFolder), "E:\\OSDownload");
    EXPECT_TRUE(m_table.set(settings::kDownloadFolder, "D:\\下载\\"));
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", "VekPath"), "D:\\下载\\");
}

}  // namespace
}  // namespace ovelin::storage
