#include "storage/user_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/memory_settings_store.h"
#include "storage/speed_limit.h"

namespace ovelin::storage {
namespace {

class UserSettingsTest : public ::testing::Test {
  protected:
    platform::MemorySettingsStore m_store;
    std::vector<SettingNote> m_notes;
    SettingsTable m_table{m_store, [this](const SettingNote& note) { m_notes.push_back(note); }};
    UserSettings m_settings{m_table};

    std::string shown(std::string_view key) const {
        for (const UserSettingRow& row : m_settings.rows())
            if (row.key == key) return row.value;
        ADD_FAILURE() << "no row " << key;
        return {};
    }
};

// A user who changes nothing gets what the program always did.
TEST_F(UserSettingsTest, NothingStoredReadsAsTheProgramAlwaysBehaved) {
    EXPECT_EQ(m_settings.speedLimit(), 0);
    EXPECT_EQ(m_settings.connections(), 16);
    EXPECT_EQ(m_settings.proxy().kind, ProxyChoice::Kind::None);
    EXPECT_EQ(m_settings.noProxy(), "");
    EXPECT_FALSE(m_settings.runAfterDownload().remembered);
    std::vector<std::string> keys;
    for (const UserSettingRow& row : m_settings.rows()) {
        keys.emplace_back(row.key);
        EXPECT_EQ(row.value, row.fallback) << row.key;
        EXPECT_FALSE(row.values.empty()) << row.key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"download-folder", "speed-limit", "connections", "proxy",
                                              "no-proxy", "run-after-download"}));
    EXPECT_EQ(m_store.writeCount(), 0u);
}

struct GoodValue {
    const char* key;
    const char* typed;
    const char* shown;   // as `settings` prints it afterwards
    const char* stored;  // the stored value's name and text
    const char* name;
};

// "speed-limit", case 3 -> "speed_limit3".
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.key;
    for (char& c : name)
        if (c == '-') c = '_';
    return name + std::to_string(info.index);
}

class GoodValues : public UserSettingsTest, public ::testing::WithParamInterface<GoodValue> {};

TEST_P(GoodValues, AreStoredAndShownInTheirShortestForm) {
    const GoodValue& c = GetParam();
    ASSERT_EQ(m_settings.set(c.key, c.typed), UserSettings::Change::Done);
    EXPECT_EQ(shown(c.key), c.shown);
    EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", c.name), c.stored);
    ASSERT_EQ(m_settings.reset(c.key), UserSettings::Change::Done);
    for (const UserSettingRow& row : m_settings.rows()) {
        if (row.key == c.key) {
            EXPECT_EQ(row.value, row.fallback);
        }
    }
    EXPECT_TRUE(m_notes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodValues,
    ::testing::Values(
        GoodValue{"speed-limit", "2M", "2M", "2097152", "SpeedLimit"},
        GoodValue{"speed-limit", "500K", "500K", "512000", "SpeedLimit"},
        GoodValue{"speed-limit", "1.5MiB/s", "1536K", "1572864", "SpeedLimit"},
        GoodValue{"speed-limit", "1500", "1500", "1500", "SpeedLimit"},
        GoodValue{"speed-limit", "1024M", "1024M", "1073741824", "SpeedLimit"},
        GoodValue{"connections", "1", "1", "1", "Connections"},
        GoodValue{"proxy", "system", "system", "system", "Proxy"},
        GoodValue{"proxy", "http://proxy.example.org:3128/", "http://proxy.example.org:3128",
                  "http://proxy.example.org:3128", "Proxy"},
        GoodValue{"proxy", "http://li%20lei@10.0.0.1:8080", "http://li%20lei@10.0.0.1:8080",
                  "http://li%20lei@10.0.0.1:8080", "Proxy"},
        GoodValue{"proxy", "http://[::1]:3128", "http://[::1]:3128", "http://[::1]:3128", "Proxy"},
        GoodValue{"no-proxy", "localhost,.corp.example,10.0.0.0/8", "localhost,.corp.example,10.0.0.0/8",
                  "localhost,.corp.example,10.0.0.0/8", "NoProxy"},
        GoodValue{"run-after-download", "on", "on", "1", "RunAfterDownload"},
        GoodValue{"run-after-download", "off", "off", "1", "RememberRunAfterDownload"}),
    caseName<GoodValue>);

struct BadValue {
    const char* key;
    const char* typed;
};

class BadValues : public UserSettingsTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValues, AreRefusedAndStoreNothing) {
    const BadValue& c = GetParam();
    const std::string before = shown(c.key);
    EXPECT_EQ(m_settings.set(c.key, c.typed), UserSettings::Change::BadValue);
    EXPECT_EQ(shown(c.key), before);
    EXPECT_EQ(m_store.writeCount(), 0u);
    EXPECT_FALSE(UserSettings::validValues(c.key).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    ::testing::Values(BadValue{"speed-limit", ""}, BadValue{"speed-limit", "-1"},
                      BadValue{"speed-limit", "fast"}, BadValue{"speed-limit", "1025M"},
                      BadValue{"speed-limit", "2G"}, BadValue{"speed-limit", "1.5"},
                      BadValue{"speed-limit", "M"}, BadValue{"speed-limit", "99999999999999999999"},
                      BadValue{"speed-limit", "2M junk"}, BadValue{"connections", "0"},
                      BadValue{"connections", "17"}, BadValue{"connections", ""},
                      BadValue{"connections", "8.5"}, BadValue{"connections", " 8"},
                      BadValue{"connections", "x"}, BadValue{"proxy", ""}, BadValue{"proxy", "direct"},
                      BadValue{"proxy", "proxy:3128"}, BadValue{"proxy", "socks5://proxy:1080"},
                      BadValue{"proxy", "http://proxy"}, BadValue{"proxy", "http://proxy:0"},
                      BadValue{"proxy", "http://proxy:65536"}, BadValue{"proxy", "http://proxy:3128/path"},
                      BadValue{"proxy", "http://:3128"}, BadValue{"proxy", "http://user:secret@proxy:3128"},
                      BadValue{"proxy", "http://pro xy:3128"}, BadValue{"no-proxy", "a, b"},
                      BadValue{"no-proxy", "a,,b"}, BadValue{"no-proxy", ","}, BadValue{"no-proxy", "a;b"},
                      BadValue{"run-after-download", "yes"}, BadValue{"run-after-download", ""}),
    caseName<BadValue>);

TEST_F(UserSettingsTest, UnknownKeysAndTheFolderAreNotSetHere) {
    EXPECT_EQ(m_settings.set("speed", "2M"), UserSettings::Change::UnknownKey);
    EXPECT_EQ(m_settings.reset("speed"), UserSettings::Change::UnknownKey);
    EXPECT_EQ(m_settings.set("download-folder", "/tmp"), UserSettings::Change::ReadOnly);
    EXPECT_TRUE(UserSettings::validValues("speed").empty());
    m_store.setWritable(false);
    EXPECT_EQ(m_settings.set("connections", "4"), UserSettings::Change::NotStored);
}

// What another program or an older version left in the store reads as the default, said once.
TEST_F(UserSettingsTest, ABadStoredValueReadsAsTheDefaultNamingItsKey) {
    m_store.write("SOFTWARE\\VekKwu", "SpeedLimit", "2M");
    m_store.write("SOFTWARE\\VekKwu", "Connections", "64");
    m_store.write("SOFTWARE\\VekKwu", "Proxy", "ftp://proxy:21");
    m_store.write("SOFTWARE\\VekKwu", "NoProxy", "a b");
    m_store.write("SOFTWARE\\VekKwu", "RememberRunAfterDownload", "\x01\x00\x00\x00");
    m_settings.rows();
    EXPECT_EQ(m_settings.speedLimit(), 0);
    EXPECT_EQ(m_settings.connections(), 16);
    EXPECT_EQ(m_settings.proxy().kind, ProxyChoice::Kind::None);
    EXPECT_EQ(m_settings.noProxy(), "");
    EXPECT_FALSE(m_settings.runAfterDownload().remembered);
    std::vector<std::string> named;
    for (const SettingNote& note : m_notes) named.push_back(note.name);
    EXPECT_EQ(named, (std::vector<std::string>{"SpeedLimit", "Connections", "Proxy", "NoProxy",
                                               "RememberRunAfterDownload"}));
}

TEST(SpeedLimitText, FormatsWhatItParses) {
    for (std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1023}, std::int64_t{1024},
                               std::int64_t{3 << 20}, std::int64_t{(3 << 20) + 1024}, kMostSpeedLimit}) {
        EXPECT_EQ(ParseSpeedLimit(FormatSpeedLimit(limit)), limit) << FormatSpeedLimit(limit);
    }
}

TEST(ProxyChoiceText, NamesTheAddressWithoutTheUser) {
    const std::optional<ProxyChoice> proxy = ParseProxyChoice("http://alice@proxy.lan:8080");
    ASSERT_TRUE(proxy.has_value());
    EXPECT_EQ(proxy->host, "proxy.lan");
    EXPECT_EQ(proxy->port, 8080);
    EXPECT_EQ(proxy->user, "alice");
    EXPECT_EQ(proxy->address(), "http://proxy.lan:8080");
    std::string why;
    EXPECT_FALSE(ParseProxyChoice("http://alice:pw@proxy.lan:8080", &why));
    EXPECT_EQ(why, "a password cannot be part of the address");
}

}  // namespace
}  // namespace ovelin::storage
