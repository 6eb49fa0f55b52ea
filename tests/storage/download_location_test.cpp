/*
 * Tests how the download folder is settled. DownloadLocation reads drives from a Volumes source
 * and probes writability through a file system. It keeps the chosen path in a settings table under
 * the VekKwu key, and the result also goes into a DownloadFolder. Most cases run on FakeMachine,
 * whose fake volumes and in-memory tree hold the same drive letters, driven by parameter tables of
 * drive sets and stored values. ScriptedFreeSpace wraps any Volumes to hand out free-space counts
 * chosen per read. The Linux fixture applies the same rules over a mount table written into a
 * temporary folder, whose mount points are real temporary folders.
 */
#include "storage/download_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_volumes.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"

namespace ovelin::storage {
namespace {

using platform::DriveType;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t GiB = 1024 * 1024 * 1024;
// The result expected whenever no drive qualifies and the user's download folder is used instead.
constexpr const char* kFallback = "C:\\Users\\user\\Downloads\\OSDownload";

// One drive to set up, by default a fixed, writable, non-system NTFS drive with 100 GiB free.
// free, fs and readOnly each return a changed copy, so one base can be chained, as in
// Drive{'D'}.fs("FAT").free(300 * GiB).
struct Drive {
    char letter;
    DriveType type = DriveType::Fixed;
    std::string fileSystem = "NTFS";
    std::optional<std::uint64_t> freeBytes = 100 * GiB;
    bool system = false;
    bool writable = true;

    Drive free(std::optional<std::uint64_t> bytes) const {
        Drive d = *this;
        d.freeBytes = bytes;
        return d;
    }
    Drive fs(std::string name) const {
        Drive d = *this;
        d.fileSystem = std::move(name);
        return d;
    }
    Drive readOnly() const {
        Drive d = *this;
        d.writable = false;
        return d;
    }
};

// Drives that exist both as volumes and as roots of the in-memory tree.
class FakeMachine {
  public:
    // Each drive is registered twice: as a volume with its type, file system, free space and
    // system flag, and as a root of the in-memory tree with its writability.
    explicit FakeMachine(const std::vector<Drive>& drives) {
        for (const Drive& d : drives) {
            volumes.addDrive(d.letter, d.type, d.fileSystem, d.freeBytes, d.system);
            fs.addDrive(d.letter);
            fs.setRootWritable(d.letter, d.writable);
        }
    }

    // storedPath goes through ReadRegistryText with the value name joined to the key by a
    // backslash. hasStoredValue checks raw presence, so an empty stored string still counts as
    // stored.
    std::string storedPath() const {
        return platform::ReadRegistryText(settings, "SOFTWARE\\VekKwu\\VekPath");
    }
    bool hasStoredValue() const { return settings.read("SOFTWARE\\VekKwu", "VekPath").has_value(); }

    platform::FakeVolumes volumes;
    platform::FakeFileSystem fs;
    platform::MemorySettingsStore settings;
    // Members are built in declaration order, so settings, volumes and fs exist before the table
    // and the location that refer to them.
    SettingsTable table{settings};
    DownloadFolder folder;
    DownloadLocation location{volumes, fs, table};
};

// Drives whose free space is whatever `freeBytes` says at each read: the counts a machine's disk
// cannot be made to show on demand (a drive written to between two reads, plenty of space).
class ScriptedFreeSpace : public platform::Volumes {
  public:
    using Counter = std::function<std::optional<std::uint64_t>(const platform::Volume&)>;
    // Holds a reference to inner, which must outlive this wrapper.
    ScriptedFreeSpace(const platform::Volumes& inner, Counter freeBytes)
        : m_inner(inner), m_freeBytes(std::move(freeBytes)) {}

    // Every volume from both list and volumeOf passes through the counter, so each read can report
    // a different count.
    std::vector<platform::Volume> list() const override {
        std::vector<platform::Volume> all = m_inner.list();
        for (platform::Volume& v : all) v.freeBytes = m_freeBytes(v);
        return all;
    }
    std::optional<platform::Volume> volumeOf(std::string_view path) const override {
        std::optional<platform::Volume> v = m_inner.volumeOf(path);
        if (v) v->freeBytes = m_freeBytes(*v);
        return v;
    }

  private:
    const platform::Volumes& m_inner;
    Counter m_freeBytes;
};

// stored is written to the settings before resolving when present; nullopt leaves the store empty.
// expected must match the returned path, the folder and the stored value.
struct ResolveCase {
    const char* name;
    std::vector<Drive> drives;
    std::optional<std::string> stored;
    std::string expected;
};

class ResolveDownloadDirTable : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveDownloadDirTable, SettlesAndStoresTheFolder) {
    const ResolveCase& c = GetParam();
    FakeMachine machine(c.drives);
    if (c.stored) machine.settings.write("SOFTWARE\\VekKwu", "VekPath", *c.stored);
    // A snapshot of every entry in the tree, used to show that resolving creates nothing.
    const std::set<std::string> before = machine.fs.entries();

    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), c.expected);
    EXPECT_EQ(machine.folder.get(), c.expected);
    EXPECT_TRUE(machine.hasStoredValue());
    EXPECT_EQ(machine.storedPath(), c.expected);
    // Nothing is created: no folder, and no probe file left behind in any root.
    EXPECT_EQ(machine.fs.entries(), before);
}

// The system drive has the most free space in these cases, so each default result shows that it is
// passed over.
const Drive kWindowsC{'C', DriveType::Fixed, "NTFS", 500 * GiB, true};

// The threshold works in whole KiB: 7340032 KiB is 7 × 1024 × 1024 KiB, or 7 GiB, which fails
// while one KiB more passes. 1023 extra bytes do not reach a further KiB and still fail. Any fixed
// drive, even the system one, rules out removable drives. FAT32 and FAT16 are skipped whatever
// their case, while plain FAT may be chosen. Counts of 3072 and 2560 GiB lie above 2^31 KiB and
// must still compare correctly.
INSTANTIATE_TEST_SUITE_P(
    Defaults, ResolveDownloadDirTable,
    ::testing::Values(
        ResolveCase{"MostFreeSpaceWins",
                    {kWindowsC, Drive{'D'}.free(100 * GiB), Drive{'E'}.free(200 * GiB)},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"TieGoesToTheEarlierDrive",
                    {kWindowsC, Drive{'D'}.free(100 * GiB), Drive{'E'}.free(100 * GiB)},
                    std::nullopt,
                    "D:\\OSDownload"},
        ResolveCase{"ExactlySevenGiBIsNotEnough",
                    {kWindowsC, Drive{'D'}.free(7340032 * KiB)},
                    std::nullopt,
                    kFallback},
        ResolveCase{"OneKiBMoreIsEnough",
                    {kWindowsC, Drive{'D'}.free(7340032 * KiB), Drive{'E'}.free(7340033 * KiB)},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"PartialKiBDoesNotCount",
                    {kWindowsC, Drive{'D'}.free(7340032 * KiB + 1023)},
                    std::nullopt,
                    kFallback},
        ResolveCase{"OnlyTheWindowsDriveFallsBackToTheUserFolder", {kWindowsC}, std::nullopt, kFallback},
        ResolveCase{"NoDrivesAtAll", {}, std::nullopt, kFallback},
        ResolveCase{"RemovableOnlyWhenNoFixedDrive",
                    {{'F', DriveType::Removable, "NTFS", 20 * GiB}},
                    std::nullopt,
                    "F:\\OSDownload"},
        ResolveCase{"RemovableIgnoredWhileAFixedDriveExists",
                    {kWindowsC, {'F', DriveType::Removable, "NTFS", 20 * GiB}},
                    std::nullopt,
                    kFallback},
        ResolveCase{"OtherDriveTypesNeverChosen",
                    {{'Z', DriveType::Other, "NTFS", 20 * GiB}},
                    std::nullopt,
                    kFallback},
        ResolveCase{"Fat32Skipped",
                    {kWindowsC, Drive{'D'}.fs("FAT32").free(300 * GiB), Drive{'E'}},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"Fat16SkippedWhateverTheCase",
                    {kWindowsC, Drive{'D'}.fs("fat16").free(300 * GiB), Drive{'E'}},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"PlainFatMayBeChosen",
                    {kWindowsC, Drive{'D'}.fs("FAT").free(300 * GiB), Drive{'E'}},
                    std::nullopt,
                    "D:\\OSDownload"},
        ResolveCase{"UnwritableRootSkipped",
                    {kWindowsC, Drive{'D'}.free(300 * GiB).readOnly(), Drive{'E'}},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"UnreadableFreeSpaceSkipped",
                    {kWindowsC, Drive{'D'}.free(std::nullopt), Drive{'E'}},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"CountsBeyondTwoTiB",
                    {kWindowsC, Drive{'D'}.free(3072 * GiB), Drive{'E'}.free(2560 * GiB)},
                    std::nullopt,
                    "D:\\OSDownload"},
        // A drive that failed a test never wins a tie.
        ResolveCase{"WindowsDriveNeverWinsATie",
                    {{'C', DriveType::Fixed, "NTFS", 100 * GiB, true}, Drive{'E'}.free(100 * GiB)},
                    std::nullopt,
                    "E:\\OSDownload"},
        ResolveCase{"UnwritableDriveNeverWinsATie",
                    {kWindowsC, Drive{'D'}.free(100 * GiB).readOnly(), Drive{'E'}.free(100 * GiB)},
                    std::nullopt,
                    "E:\\OSDownload"}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<Drive> kStoredMachine = {kWindowsC,
                                           Drive{'D'}.free(100 * GiB),
                                           {'F', DriveType::Removable, "FAT32", 30 * GiB},
                                           Drive{'G'}.free(10 * GiB),
                                           Drive{'H'}.fs("FAT"),
                                           Drive{'I'}.fs("FAT16"),
                                           {'J', DriveType::Removable, "exFAT", 30 * GiB},
                                           Drive{'K'}.readOnly()};

// A stored path is kept if its drive exists and qualifies, even on the system drive or a removable
// drive and even when the folder is missing. Its . and .. parts are resolved, and trailing blanks
// stay. A FAT drive, a read-only root, blanks, an empty value, a UNC path, an unknown letter, a
// leading blank, 303 characters and bytes that are not valid UTF-8 are all replaced. The last
// value is built with an explicit length of 14 so that it holds the zero byte, and it is read only
// up to that byte.
INSTANTIATE_TEST_SUITE_P(
    Stored, ResolveDownloadDirTable,
    ::testing::Values(
        ResolveCase{"KeptEvenWhenTheFolderIsMissing", kStoredMachine, "G:\\Images", "G:\\Images"},
        ResolveCase{"KeptQualified", kStoredMachine, "G:\\Images\\..\\Films\\.", "G:\\Films"},
        ResolveCase{"KeptUntrimmedWhenItStartsWithTheDrive", kStoredMachine, "G:\\Images  ", "G:\\Images  "},
        ResolveCase{"KeptOnTheWindowsDrive", kStoredMachine, "C:\\Data", "C:\\Data"},
        ResolveCase{"KeptOnARemovableDrive", kStoredMachine, "J:\\ISO", "J:\\ISO"},
        ResolveCase{"KeptWithChineseNames", kStoredMachine, "G:\\下载", "G:\\下载"},
        ResolveCase{"Fat32Replaced", kStoredMachine, "F:\\ISO", "D:\\OSDownload"},
        ResolveCase{"FatReplaced", kStoredMachine, "H:\\ISO", "D:\\OSDownload"},
        ResolveCase{"Fat16Replaced", kStoredMachine, "I:\\ISO", "D:\\OSDownload"},
        ResolveCase{"UnwritableRootReplaced", kStoredMachine, "K:\\ISO", "D:\\OSDownload"},
        ResolveCase{"BlanksReplaced", kStoredMachine, "   ", "D:\\OSDownload"},
        ResolveCase{"EmptyReplaced", kStoredMachine, "", "D:\\OSDownload"},
        ResolveCase{"NetworkPathReplaced", kStoredMachine, "\\\\server\\share\\ISO", "D:\\OSDownload"},
        ResolveCase{"MissingDriveReplaced", kStoredMachine, "Q:\\ISO", "D:\\OSDownload"},
        ResolveCase{"LeadingBlankReplaced", kStoredMachine, " G:\\Images", "D:\\OSDownload"},
        ResolveCase{"OverLongPathReplaced", kStoredMachine, "G:\\" + std::string(300, 'x'), "D:\\OSDownload"},
        ResolveCase{"InvalidTextReplaced", kStoredMachine, "G:\\\xff\xfe\x80", "D:\\OSDownload"},
        ResolveCase{"TruncatedUtf8Replaced", kStoredMachine, "G:\\\xe4\xb8", "D:\\OSDownload"},
        ResolveCase{"ValueCutAtZeroByte", kStoredMachine, std::string("G:\\A\0\\..\\..\\K:\\x", 14),
                    "G:\\A"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FAT drive can win as the default but is never accepted as a stored folder, so every load
// chooses it afresh and writes the same path again.
TEST(ResolveDownloadDir, FatDefaultIsRejectedAndChosenAgainAtTheNextLoad) {
    FakeMachine machine({kWindowsC, Drive{'D'}.fs("FAT").free(300 * GiB), Drive{'E'}});
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "D:\\OSDownload");
    EXPECT_FALSE(machine.location.IsUsableStoredDir(machine.storedPath()));
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "D:\\OSDownload");
    EXPECT_EQ(machine.storedPath(), "D:\\OSDownload");
}

TEST(ResolveDownloadDir, StoredFolderOnADriveThatWentAwayIsReplaced) {
    FakeMachine machine({kWindowsC, Drive{'D'}, Drive{'G'}});
    machine.settings.write("SOFTWARE\\VekKwu", "VekPath", "G:\\Images");
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "G:\\Images");
    // Removing only the volume, with the tree root left, is enough for the stored folder to be
    // rejected.
    machine.volumes.removeDrive('G');
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "D:\\OSDownload");
    EXPECT_EQ(machine.storedPath(), "D:\\OSDownload");
}

TEST(ResolveDownloadDir, FolderIsSetEvenWhenTheStoreRefusesTheWrite) {
    FakeMachine machine({kWindowsC, Drive{'D'}});
    machine.settings.setWritable(false);
    // A refused write still leaves the result in the folder and the return value, and nothing is
    // stored.
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "D:\\OSDownload");
    EXPECT_EQ(machine.folder.get(), "D:\\OSDownload");
    EXPECT_FALSE(machine.hasStoredValue());
}

TEST(ResolveDownloadDir, NoUserFolderLeavesTheFolderEmpty) {
    FakeMachine machine({kWindowsC});
    machine.fs.setUserDownloadFolder("");
    // With no user download folder the fallback is empty, and that empty string is still written
    // to the store.
    EXPECT_EQ(machine.location.ResolveDownloadDir(machine.folder), "");
    EXPECT_TRUE(machine.hasStoredValue());
    EXPECT_EQ(machine.storedPath(), "");
}

TEST(ChooseDefaultDrive, GivesTheRootOfTheDrive) {
    FakeMachine machine({kWindowsC, Drive{'D'}});
    // The choice is the drive's root with a trailing backslash. When no drive qualifies the result
    // is empty.
    EXPECT_EQ(machine.location.ChooseDefaultDrive(), "D:\\");
    FakeMachine none({kWindowsC});
    EXPECT_EQ(none.location.ChooseDefaultDrive(), "");
}

// A drive that is being written to shows less free space at every read; the choice still falls
// on it, the count of the one walk decides, and a tie still goes to the earlier drive.
TEST(ChooseDefaultDrive, ABusyDriveKeepsTheChoice) {
    FakeMachine machine({kWindowsC, Drive{'D'}.free(100 * GiB), Drive{'E'}.free(100 * GiB)});
    std::uint64_t reads = 0;
    // Each call to the counter takes 4 KiB more off than the call before, whichever drive it is
    // for. A drive read earlier in a walk therefore shows more, and any second read of D would
    // come out below E's first read.
    ScriptedFreeSpace busy(machine.volumes, [&reads](const platform::Volume& v) {
        ++reads;
        return v.freeBytes ? std::optional(*v.freeBytes - reads * 4 * KiB) : std::nullopt;
    });
    DownloadLocation location(busy, machine.fs, machine.table);
    EXPECT_EQ(location.ResolveDownloadDir(machine.folder), "D:\\OSDownload");
    EXPECT_EQ(machine.storedPath(), "D:\\OSDownload");
}

TEST(DriveFacts, NameAndWindowsDriveFollowThePathsDrive) {
    FakeMachine machine({kWindowsC, Drive{'d'}.fs("ntfs")});
    // The drive letter is matched regardless of case, and the name comes back upper-cased. An
    // unknown drive gives an empty name.
    EXPECT_EQ(machine.location.FileSystemName("d:\\x"), "NTFS");
    EXPECT_EQ(machine.location.FileSystemName("Q:\\x"), "");
    EXPECT_TRUE(machine.location.IsWindowsDrive("c:\\Windows"));
    EXPECT_FALSE(machine.location.IsWindowsDrive("D:\\"));
    EXPECT_FALSE(machine.location.IsWindowsDrive("\\\\server\\share"));
    platform::Volume volume;
    // A volume without a free-space count gives -1.
    EXPECT_EQ(DownloadLocation::FreeKiB(volume), -1);
    // 5 TiB plus 1023 bytes gives 5 × 1024³ KiB: the partial KiB is dropped, and the count needs
    // 64 bits.
    volume.freeBytes = 5 * 1024 * GiB + 1023;
    EXPECT_EQ(DownloadLocation::FreeKiB(volume), 5LL * 1024 * 1024 * 1024);
}

TEST(ProbeDriveWritable, LeavesAnExistingTempLogAlone) {
    FakeMachine machine({Drive{'E'}});
    machine.fs.writeFile("E:\\TEMP.log", "user data");
    const std::set<std::string> before = machine.fs.entries();
    // The probed folder does not exist, and a probe file already holding the probe's name is
    // neither overwritten nor removed.
    EXPECT_TRUE(machine.location.ProbeDriveWritable("E:\\Some\\Folder"));
    EXPECT_EQ(machine.fs.readFile("E:\\TEMP.log"), "user data");
    EXPECT_EQ(machine.fs.entries(), before);
}

TEST(ProbeDriveWritable, RefusesUnwritableMissingAndNetworkRoots) {
    FakeMachine machine({Drive{'E'}.readOnly()});
    // A read-only root, an unknown drive letter, a UNC path and an empty path are all refused.
    EXPECT_FALSE(machine.location.ProbeDriveWritable("E:\\x"));
    EXPECT_FALSE(machine.location.ProbeDriveWritable("Q:\\x"));
    EXPECT_FALSE(machine.location.ProbeDriveWritable("\\\\server\\share"));
    EXPECT_FALSE(machine.location.ProbeDriveWritable(""));
}

// The same rules on real folders: the Linux drive reader over a mount table whose drives are
// temporary folders.
class LinuxDownloadLocation : public ::testing::Test {
  protected:
    // Writes a mountinfo-format table with an ext4 root at / and, when asked, an ext4 mount at
    // m_data. LinuxVolumes reads it together with a sys folder under the temp dir.
    void writeMountTable(bool withDataDrive) {
        std::ofstream table(m_dir.file("mountinfo"));
        table << "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
        if (withDataDrive) table << "40 21 8:1 / " << m_data << " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n";
    }

    testing::TempDir m_dir;
    std::string m_data = m_dir.path() + "/data";
    platform::LinuxFileSystem m_fs;
    platform::MemorySettingsStore m_settings;
    SettingsTable m_table{m_settings};
    DownloadFolder m_folder;
};

TEST_F(LinuxDownloadLocation, ProbeKeepsAnExistingTempLogByteForByte) {
    std::filesystem::create_directory(m_data);
    writeMountTable(true);
    // The explicit length of 10 keeps the zero byte, and the CR, LF and 0xff bytes check that
    // nothing is rewritten in text mode.
    const std::string content("keep\0me\r\n\xff", 10);
    { std::ofstream(m_data + "/TEMP.log", std::ios::binary) << content; }
    platform::LinuxVolumes volumes(m_dir.file("mountinfo"), m_dir.file("sys"));
    DownloadLocation location(volumes, m_fs, m_table);

    // Probes a path under the mount that does not exist yet.
    EXPECT_TRUE(location.ProbeDriveWritable(m_data + "/not/yet/there"));
    EXPECT_EQ(m_fs.readFile(m_data + "/TEMP.log"), content);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_data))
        names.push_back(entry.path().filename());
    // Only the user's file remains afterwards.
    EXPECT_EQ(names, std::vector<std::string>{"TEMP.log"});
}

TEST_F(LinuxDownloadLocation, ProbeCleansUpWhenTheNameIsFree) {
    std::filesystem::create_directory(m_data);
    writeMountTable(true);
    platform::LinuxVolumes volumes(m_dir.file("mountinfo"), m_dir.file("sys"));
    DownloadLocation location(volumes, m_fs, m_table);
    // When the probe name is free, the probe's file is removed again, leaving the mount folder
    // empty.
    EXPECT_TRUE(location.ProbeDriveWritable(m_data));
    EXPECT_TRUE(std::filesystem::is_empty(m_data));
}

// A file system where only the volume root refuses new files, as "/" does for a normal user.
class RootRefusingFileSystem : public platform::LinuxFileSystem {
  public:
    // Refuses to create a file whose parent folder is exactly root, or any file at all when
    // refuseEverywhere is set.
    explicit RootRefusingFileSystem(std::string root, bool refuseEverywhere = false)
        : m_root(std::move(root)), m_refuseEverywhere(refuseEverywhere) {}
    bool createNewFile(std::string_view path) override {
        // The parent is the text up to the last '/', so only files placed directly in root are
        // refused.
        const std::string_view folder = path.substr(0, path.find_last_of('/'));
        if (m_refuseEverywhere || folder == m_root) return false;
        return LinuxFileSystem::createNewFile(path);
    }

  private:
    std::string m_root;
    bool m_refuseEverywhere;
};

TEST_F(LinuxDownloadLocation, AFolderTheUserMayWriteToPassesWhenTheRootRefuses) {
    std::filesystem::create_directories(m_data + "/home/user");
    writeMountTable(true);
    platform::LinuxVolumes volumes(m_dir.file("mountinfo"), m_dir.file("sys"));
    RootRefusingFileSystem rootRefuses(m_data);
    DownloadLocation location(volumes, rootRefuses, m_table);
    // Passes because the existing home/user folder accepts a new file, although the volume root
    // refuses. The probe leaves nothing behind in home/user.
    EXPECT_TRUE(location.ProbeDriveWritable(m_data + "/home/user/iso/not/yet"));
    EXPECT_TRUE(std::filesystem::is_empty(m_data + "/home/user"));
    EXPECT_FALSE(location.ProbeDriveWritable(m_data));  // the root itself stays refused

    RootRefusingFileSystem refusesAll(m_data, true);
    DownloadLocation nowhere(volumes, refusesAll, m_table);
    // When every folder refuses, no place on the path makes the probe pass.
    EXPECT_FALSE(nowhere.ProbeDriveWritable(m_data + "/home/user"));
}

TEST_F(LinuxDownloadLocation, DataDriveBecomesTheDefault) {
    std::filesystem::create_directory(m_data);
    writeMountTable(true);
    platform::LinuxVolumes mounted(m_dir.file("mountinfo"), m_dir.file("sys"));
    // Both drives lie on this machine's disk, whatever its free space: the counts are given.
    ScriptedFreeSpace volumes(mounted, [](const platform::Volume&) { return std::optional(100 * GiB); });
    DownloadLocation location(volumes, m_fs, m_table);

    // The data mount wins over the root mount, and the OSDownload folder is only named here, never
    // created.
    EXPECT_EQ(location.ResolveDownloadDir(m_folder), m_data + "/OSDownload");
    EXPECT_EQ(platform::ReadRegistryText(m_settings, "SOFTWARE\\VekKwu\\VekPath"), m_data + "/OSDownload");
    EXPECT_TRUE(std::filesystem::is_empty(m_data));
}

TEST_F(LinuxDownloadLocation, OnlyTheSystemDriveFallsBackToTheXdgDownloadFolder) {
    writeMountTable(false);
    const std::string downloads = m_dir.path() + "/Downloads";
    ::setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
    platform::LinuxVolumes volumes(m_dir.file("mountinfo"), m_dir.file("sys"));
    DownloadLocation location(volumes, m_fs, m_table);
    // A relative stored path is replaced by the fallback.
    m_settings.write("SOFTWARE\\VekKwu", "VekPath", "relative/folder");

    // With only the system mount, the fallback is XDG_DOWNLOAD_DIR with OSDownload appended.
    EXPECT_EQ(location.ResolveDownloadDir(m_folder), downloads + "/OSDownload");
    EXPECT_EQ(m_folder.get(), downloads + "/OSDownload");
    ::unsetenv("XDG_DOWNLOAD_DIR");
}

}  // namespace
}  // namespace ovelin::storage
