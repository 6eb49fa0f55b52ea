/*
 * Exercises FileSettingsStore, which keeps each key's values in one file of a base folder and
 * reads them back when a new store is opened on that folder. The tests check binary names and
 * values, letter case and odd key names, and replacement without leftover files or loose
 * permissions. They also check damaged or misplaced key files and the default base folder taken
 * from XDG_CONFIG_HOME. The fixture gives each test a fresh temporary folder and a default
 * FakeSystemInfo.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/fake_system_info.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_system_info.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

class FileSettingsStoreTest : public ::testing::Test {
  protected:
    // Writes bytes straight to a key file, past the store, so a test can plant damaged contents;
    // trunc drops what was there before.
    void writeRaw(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A subfolder of the temporary folder, so iterating it later finds only the store's files.
    std::string base() const { return m_dir.file("VekKwu"); }

    testing::TempDir m_dir;
    FakeSystemInfo m_system;
};

TEST_F(FileSettingsStoreTest, BinaryValuesSurviveARoundTripThroughANewStore) {
    // Length 13 keeps both zero bytes; the value also holds line breaks, a carriage return and the
    // bytes FF and FE.
    const std::string binary("\0\n\r 12 34\n\xFF\xFE\0", 13);
    const std::string values[] = {"E:\\OSDownload", "", binary, std::string(100000, 'x'), "D:\\软件下载\\"};
    {
        // This store lives only inside the block, so the reopened store below can find the values
        // only in the files.
        FileSettingsStore store(m_system, base());
        for (std::size_t i = 0; i < std::size(values); ++i)
            ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "Value" + std::to_string(i), values[i]));
        ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "", "default"));
        // A name of length 9, with a line break and a final zero byte.
        ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", std::string("odd\nname\0", 9), "odd"));
    }
    FileSettingsStore reopened(m_system, base());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(reopened.read("SOFTWARE\\VekKwu", "Value" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(reopened.read("SOFTWARE\\VekKwu", ""), "default");
    EXPECT_EQ(reopened.read("SOFTWARE\\VekKwu", std::string("odd\nname\0", 9)), "odd");
    // A missing value or a missing key is nullopt, kept apart from the empty text stored as
    // Value1.
    EXPECT_EQ(reopened.read("SOFTWARE\\VekKwu", "Missing"), std::nullopt);
    EXPECT_EQ(reopened.read("SOFTWARE\\Other", "Value0"), std::nullopt);
}

TEST_F(FileSettingsStoreTest, KeysAndValueNamesIgnoreLetterCase) {
    FileSettingsStore store(m_system, base());
    ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "VekPath", "first"));
    ASSERT_TRUE(store.write("software\\VEKKWU", "vekpath", "second"));  // the same value
    EXPECT_EQ(store.read("Software\\Vekkwu", "VEKPATH"), "second");
    EXPECT_EQ(store.keyFile("SOFTWARE\\VekKwu"), store.keyFile("software\\vekkwu"));
    // Other keys stay apart, even ones whose names differ only in bytes outside [a-z0-9].
    ASSERT_TRUE(store.write("SOFTWARE/VekKwu", "VekPath", "slash"));
    // A key containing .. must not lead to a file outside the base folder, which the loop below
    // checks.
    ASSERT_TRUE(store.write("SOFTWARE\\..\\VekKwu", "VekPath", "dots"));
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), "second");
    EXPECT_EQ(store.read("SOFTWARE/VekKwu", "VekPath"), "slash");
    // Every key file lies directly in the base folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path()))
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path().string(), base());
        }
}

TEST_F(FileSettingsStoreTest, ReplacingAValueLeavesOneValidFileAndNoTemporaries) {
    FileSettingsStore store(m_system, base());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "VekPath", std::to_string(i)));
    ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "Other", "kept"));
    std::size_t files = 0;
    // Every entry in the base folder is counted, so a temporary file left by any of the 21 writes
    // would break the count of one.
    for (const auto& entry : std::filesystem::directory_iterator(base())) {
        ++files;
        EXPECT_EQ(entry.path().string(), store.keyFile("SOFTWARE\\VekKwu"));
        // Only the user may read the settings.
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), "19");
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "Other"), "kept");
}

TEST_F(FileSettingsStoreTest, DamagedFilesReadAsMissingAndCanBeOverwritten) {
    FileSettingsStore store(m_system, base());
    ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "VekPath", "E:\\OSDownload"));
    const std::string file = store.keyFile("SOFTWARE\\VekKwu");
    const std::string good = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Each entry breaks the key file in a different way, and every one must read as no value;
    // 18446744073709551615 is the largest 64-bit unsigned value.
    const std::string damaged[] = {
        "",
        "garbage",
        good.substr(0, good.size() - 1),                // cut short
        good.substr(0, good.size() - 5),                // cut inside the data
        good + "x",                                     // junk after the last record
        "OVELIN-SETTINGS 1\n7 99999999999999999999\n",  // absurd length
        "OVELIN-SETTINGS 1\n7 -3\nVekPath",
        "OVELIN-SETTINGS 1\n18446744073709551615 1\nx",
        std::string("\0\0\0\xFF\xFE", 5),
    };
    for (const auto& bytes : damaged) {
        writeRaw(file, bytes);
        EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), std::nullopt) << ::testing::PrintToString(bytes);
    }
    // A damaged file does not stop a new write, which replaces it whole.
    ASSERT_TRUE(store.write("SOFTWARE\\VekKwu", "VekPath", "again"));
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), "again");
    // A directory in place of the key file is no value either.
    std::filesystem::remove(file);
    // With a folder at the key file's path, reading gives no value and writing fails.
    std::filesystem::create_directory(file);
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), std::nullopt);
    EXPECT_FALSE(store.write("SOFTWARE\\VekKwu", "VekPath", "x"));
}

TEST_F(FileSettingsStoreTest, DefaultFolderFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied before setenv can change it, and it is restored below so that later
    // tests see the environment unchanged.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
    EXPECT_EQ(FileSettingsStore::defaultBaseDirectory(), m_dir.path() + "/VekKwu");
    // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(FileSettingsStore::defaultBaseDirectory(), homeDirectory() + "/.config/VekKwu");
    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ovelin::platform
