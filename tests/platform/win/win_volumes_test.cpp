// The drive letters of the test's own Wine prefix: C: (the Windows drive), D: and E: (folders
// inside the prefix, added by the test wrapper: OVELIN_WINE_DRIVES="d e") and Z: (the whole Linux
// file system, taken away here: its free space is a fact of the machine, not of the test).
// What Wine cannot show: removable drives and FAT volumes (every folder drive reports a fixed
// NTFS drive), a full drive, and a drive unplugged between the walk and the free-space read (a
// letter that is gone is shown here instead).
#include "platform/win/win_volumes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/registry.h"
#include "platform/win/registry_settings_store.h"
#include "platform/win/win_file_system.h"
#include "platform/win/win_system_info.h"
#include "storage/download_folder.h"
#include "storage/download_location.h"

namespace ovelin::platform {
namespace {

const Volume* find(const std::vector<Volume>& volumes, const std::string& root) {
    const auto it =
        std::find_if(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.root == root; });
    return it == volumes.end() ? nullptr : &*it;
}

class WinVolumesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if ((::GetLogicalDrives() & (1u << ('D' - 'A'))) == 0)
            GTEST_SKIP() << "no D: drive: run through scripts/windows/wine-run.sh with OVELIN_WINE_DRIVES=d";
        ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"Z:", nullptr);
    }
    WinVolumes m_volumes;
};

TEST_F(WinVolumesTest, DriveLettersInOrderWithTheirFacts) {
    const std::vector<Volume> volumes = m_volumes.list();
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end(),
                               [](const Volume& a, const Volume& b) { return a.root < b.root; }));
    const Volume* c = find(volumes, "C:\\");
    const Volume* d = find(volumes, "D:\\");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(c->isSystemDrive);  // the drive of the Windows directory
    EXPECT_EQ(WinSystemInfo::windowsDirectory().substr(0, 3), "C:\\");
    EXPECT_FALSE(d->isSystemDrive);
    EXPECT_EQ(d->type, DriveType::Fixed);
    EXPECT_FALSE(d->fileSystem.empty());
    EXPECT_EQ(d->fileSystem, AsciiUpper(d->fileSystem));
    ASSERT_TRUE(d->freeBytes.has_value());
    ASSERT_TRUE(d->totalBytes.has_value());
    EXPECT_LE(*d->freeBytes, *d->totalBytes);
    EXPECT_EQ(find(volumes, "Z:\\"), nullptr);

    // volumeOf: by the first letter, either case, '/' or '\\', relative paths by the current drive.
    EXPECT_EQ(m_volumes.volumeOf("d:\\OSDownload\\x")->root, "D:\\");
    EXPECT_EQ(m_volumes.volumeOf("D:/OSDownload")->root, "D:\\");
    EXPECT_TRUE(m_volumes.volumeOf("C:\\windows")->isSystemDrive);
    ASSERT_TRUE(::SetCurrentDirectoryW(L"D:\\"));
    EXPECT_EQ(m_volumes.volumeOf("relative\\folder")->root, "D:\\");
    EXPECT_EQ(m_volumes.volumeOf("\\at-the-root")->root, "D:\\");
    ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\"));
    EXPECT_EQ(m_volumes.volumeOf("\\\\server\\share\\x"), std::nullopt);  // no drive letter
    EXPECT_EQ(m_volumes.volumeOf("Q:\\nothing"), std::nullopt);
    EXPECT_EQ(m_volumes.volumeOf(""), std::nullopt);
    EXPECT_EQ(m_volumes.volumeOf(std::string("D:\\a\0b", 6)), std::nullopt);
}

// A drive that goes away after a walk is simply no longer there at the next question, and a
// folder stored on it is no longer used.
TEST_F(WinVolumesTest, ADriveThatDisappears) {
    if (!m_volumes.volumeOf("E:\\")) GTEST_SKIP() << "no E: drive (OVELIN_WINE_DRIVES)";
    const std::vector<Volume> before = m_volumes.list();
    ASSERT_NE(find(before, "E:\\"), nullptr);
    WinFileSystem fileSystem;
    RegistrySettingsStore settings;
    storage::SettingsTable table(settings);
    storage::DownloadLocation location(m_volumes, fileSystem, table);
    EXPECT_TRUE(location.IsUsableStoredDir("E:\\Isos"));
    ASSERT_TRUE(::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"E:", nullptr));
    EXPECT_EQ(m_volumes.volumeOf("E:\\Isos"), std::nullopt);
    EXPECT_EQ(find(m_volumes.list(), "E:\\"), nullptr);
    EXPECT_FALSE(location.IsUsableStoredDir("E:\\Isos"));
    EXPECT_FALSE(location.ProbeDriveWritable("E:\\Isos"));
    EXPECT_EQ(location.FileSystemName("E:\\Isos"), "");
}

// The default download folder is chosen among the real drives: C: holds Windows, so D: it is.
TEST_F(WinVolumesTest, TheBestDataDriveIsD) {
    // E: would share D:'s free space, read a moment later: only D: stays in the contest.
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, L"E:", nullptr);
    const std::optional<Volume> d = m_volumes.volumeOf("D:\\");
    ASSERT_TRUE(d && d->freeBytes);
    if (*d->freeBytes / 1024 <= static_cast<std::uint64_t>(storage::DownloadLocation::kMinimumFreeKiB))
        GTEST_SKIP() << "the folder behind D: has 7 GiB free or less, so no drive qualifies";
    WinFileSystem fileSystem;
    RegistrySettingsStore settings;
    storage::SettingsTable table(settings);
    storage::DownloadLocation location(m_volumes, fileSystem, table);
    EXPECT_EQ(location.ChooseDefaultDrive(), "D:\\");
    storage::DownloadFolder folder;
    EXPECT_EQ(location.ResolveDownloadDir(folder), "D:\\OSDownload");
    EXPECT_EQ(ReadRegistryText(settings, "SOFTWARE\\VekKwu\\VekPath"), "D:\\OSDownload");
    // The probe left nothing behind in the root, and the folder is not made here.
    EXPECT_FALSE(fileSystem.exists("D:\\TEMP.log"));
    EXPECT_FALSE(fileSystem.exists("D:\\OSDownload"));

    // A stored folder on D: stays in use, qualified, even before it exists.
    ASSERT_TRUE(WriteRegistryValue(settings, "SOFTWARE\\VekKwu", "VekPath", "d:\\Images\\..\\Isos"));
    EXPECT_EQ(location.ResolveDownloadDir(folder), "d:\\Isos");
    // One on the Windows drive's missing sibling letter does not.
    ASSERT_TRUE(WriteRegistryValue(settings, "SOFTWARE\\VekKwu", "VekPath", "Q:\\Isos"));
    EXPECT_EQ(location.ResolveDownloadDir(folder), "D:\\OSDownload");
}

}  // namespace
}  // namespace ovelin::platform
