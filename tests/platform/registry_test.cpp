/*
 * Checks how a backslash path is split and read from a settings store, how written values read
 * back, and when the system counts as Windows 7 RTM. ReadRegistryText takes the text after the
 * last backslash as the value name and the rest as the key, and matches both without regard to
 * letter case. It gives empty text both for missing values and for empty ones. IsWindows7Rtm is
 * fed through a FileSettingsStore built on FakeSystemInfo versions.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_system_info.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/linux/file_settings_store.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

// One parameter of RegistryPathTest: the full path handed to ReadRegistryText and the text it must
// give.
struct PathCase {
    const char* path;
    const char* expected;
};

class RegistryPathTest : public ::testing::TestWithParam<PathCase> {};

// Store contents every case reads from.
MemorySettingsStore populatedStore() {
    MemorySettingsStore store;
    store.write("SOFTWARE\\VekKwu", "VekPath", "E:\\OSDownload");
    // An empty value name is the key's default value, which the path form reaches with a trailing
    // backslash.
    store.write("SOFTWARE\\VekKwu", "", "default of VekKwu");
    store.write("SOFTWARE", "Top", "top value");
    // An empty key holds the values whose path has no backslash at all.
    store.write("", "RootValue", "at the root");
    // The explicit length 12 (6 for before, 1 zero, 5 for after) keeps the zero byte, so the read
    // must stop there.
    store.write("SOFTWARE\\VekKwu", "WithZero", std::string("before\0after", 12));
    store.write("SOFTWARE\\VekKwu", "Empty", "");
    store.write("SOFTWARE\\VekKwu\\Sub", "Deep", "deep value");
    return store;
}

TEST_P(RegistryPathTest, ValueNameIsAfterTheLastBackslash) {
    const MemorySettingsStore store = populatedStore();
    EXPECT_EQ(ReadRegistryText(store, GetParam().path), GetParam().expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegistryPathTest,
    ::testing::Values(PathCase{"SOFTWARE\\VekKwu\\VekPath", "E:\\OSDownload"},
                      PathCase{"software\\vekkwu\\VEKPATH", "E:\\OSDownload"},  // letter case ignored
                      PathCase{"SOFTWARE\\VekKwu\\", "default of VekKwu"},      // trailing backslash
                      PathCase{"SOFTWARE\\Top", "top value"}, PathCase{"RootValue", "at the root"},
                      PathCase{"SOFTWARE\\VekKwu\\Sub\\Deep", "deep value"},
                      PathCase{"SOFTWARE\\VekKwu\\WithZero", "before"},  // up to the first zero byte
                      PathCase{"SOFTWARE\\VekKwu\\Empty", ""}, PathCase{"SOFTWARE\\VekKwu\\Missing", ""},
                      PathCase{"SOFTWARE\\Nowhere\\VekPath", ""},
                      PathCase{"SOFTWARE\\VekKwu\\Sub\\", ""},  // a key without a default value
                      PathCase{"SOFTWARE\\VekKwu\\Sub", ""},    // "Sub" is a key, not a value of VekKwu
                      PathCase{"", ""}));

TEST(RegistryWrite, WrittenValueReadsBackThroughThePathForm) {
    MemorySettingsStore store;
    EXPECT_TRUE(WriteRegistryValue(store, "SOFTWARE\\VekKwu", "VekPath", "D:\\下载\\"));
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), "D:\\下载\\");
    // With the store refusing writes, the false result and the unchanged read show that a failed
    // write leaves the old value.
    store.setWritable(false);
    EXPECT_FALSE(WriteRegistryValue(store, "SOFTWARE\\VekKwu", "VekPath", "other"));
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), "D:\\下载\\");
}

struct ReleaseCase {
    const char* name;
    FakeSystemInfo system;
    bool windows7Rtm;
};

TEST(IsWindows7Rtm, OnlyVersion61Build7600) {
    FakeSystemInfo servicePack1 = FakeSystemInfo::windows7Rtm32();
    servicePack1.setWindowsVersion("6.1", "7601");
    FakeSystemInfo padded = FakeSystemInfo::windows7Rtm32();
    // The version text is compared as it stands, so a trailing blank is not trimmed away to give
    // 6.1.
    padded.setWindowsVersion("6.1 ", "7600");
    const ReleaseCase cases[] = {
        {"xp", FakeSystemInfo::windowsXp32(), false},
        {"vista", FakeSystemInfo::windowsVista32(), false},
        {"7 rtm", FakeSystemInfo::windows7Rtm32(), true},
        {"7 sp1", servicePack1, false},
        {"version with a blank", padded, false},
        {"10 32-bit", FakeSystemInfo::windows10_32(), false},
        {"10 64-bit", FakeSystemInfo::windows10_64(), false},
        {"no values (Linux)", FakeSystemInfo(), false},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        // The file store answers the version values from the system facts.
        FileSettingsStore store(c.system, dir.path());
        EXPECT_EQ(IsWindows7Rtm(store), c.windows7Rtm) << c.name;
    }
}

TEST(IsWindows7Rtm, VersionValuesAreReadOnlyAndCaseInsensitive) {
    testing::TempDir dir;
    const FakeSystemInfo system = FakeSystemInfo::windows7Rtm32();
    FileSettingsStore store(system, dir.path());
    EXPECT_EQ(ReadRegistryText(store, "software\\microsoft\\windows nt\\currentversion\\currentbuild"),
              "7600");
    // The version values are read-only: the write is refused, and IsWindows7Rtm still sees build
    // 7600.
    EXPECT_FALSE(store.write("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuild", "7601"));
    EXPECT_TRUE(IsWindows7Rtm(store));
}

}  // namespace
}  // namespace ovelin::platform
