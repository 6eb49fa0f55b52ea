#include "platform/linux/linux_volumes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// This machine's real mount table.
TEST(LinuxVolumesOnThisMachine, DrivesAreRealAndRootIsTheSystemDrive) {
    LinuxVolumes volumes;
    const std::vector<Volume> drives = volumes.list();
    ASSERT_FALSE(drives.empty());
    int systemDrives = 0;
    for (const Volume& v : drives) {
        EXPECT_TRUE(fs::is_directory(v.root)) << v.root;
        EXPECT_NE(v.type, DriveType::Other) << v.root;
        ASSERT_TRUE(v.freeBytes && v.totalBytes) << v.root;
        EXPECT_LE(*v.freeBytes, *v.totalBytes) << v.root;
        EXPECT_FALSE(v.fileSystem.empty()) << v.root;
        for (char c : v.fileSystem) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << v.fileSystem;
        EXPECT_NE(v.fileSystem, "PROC");
        EXPECT_NE(v.fileSystem, "TMPFS");
        systemDrives += v.isSystemDrive ? 1 : 0;
    }
    EXPECT_EQ(systemDrives, 1);

    const auto root = volumes.volumeOf("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->root, "/");
    EXPECT_TRUE(root->isSystemDrive);
    // A folder that does not exist yet belongs to the drive of its nearest existing ancestor.
    testing::TempDir dir;
    const auto below = volumes.volumeOf(dir.path() + "/not/there/yet");
    ASSERT_TRUE(below);
    EXPECT_EQ(below->root, volumes.volumeOf(dir.path())->root);
}

// A mount table whose drives are temporary folders, with a small sysfs beside it.
class LinuxVolumesFixture : public ::testing::Test {
  protected:
    LinuxVolumesFixture() {
        for (const char* name : {"data", "data base", "usb", "bind", "net", "fuse", "tmp", "shadow"}) {
            fs::create_directories(at(name));
        }
        // sdb is a removable disk whose first partition is 8:17; sda (8:0) is a fixed disk.
        const fs::path sys = at("sys");
        fs::create_directories(sys / "devices/pci/block/sdb/sdb1");
        fs::create_directories(sys / "devices/pci/block/sda");
        fs::create_directories(sys / "dev/block");
        std::ofstream(sys / "devices/pci/block/sdb/removable") << "1\n";
        std::ofstream(sys / "devices/pci/block/sdb/sdb1/partition") << "1\n";
        std::ofstream(sys / "devices/pci/block/sda/removable") << "0\n";
        fs::create_directory_symlink("../../devices/pci/block/sdb/sdb1", sys / "dev/block/8:17");
        fs::create_directory_symlink("../../devices/pci/block/sda", sys / "dev/block/8:0");
    }

    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }
    static std::string escaped(std::string path) {
        std::string out;
        for (char c : path) out += c == ' ' ? std::string("\\040") : std::string(1, c);
        return out;
    }

    LinuxVolumes write(const std::string& table) {
        std::ofstream(at("mountinfo")) << table;
        return LinuxVolumes(at("mountinfo"), at("sys"));
    }

    std::string standardTable() {
        return "21 0 0:31 / / rw,relatime shared:1 - overlay overlay rw,lowerdir=/a,upperdir=/b\n"
               "22 21 0:21 / /proc rw - proc proc rw\n"
               "23 21 0:22 / /sys rw - sysfs sysfs rw\n"
               "24 21 0:5 / /dev rw - devtmpfs udev rw\n"
               "25 21 0:24 / " +
               at("tmp") +
               " rw - tmpfs tmpfs rw\n"
               "30 21 8:0 / " +
               at("data") +
               " rw shared:5 - ext4 /dev/sda rw\n"
               "31 21 8:17 / " +
               escaped(at("usb")) +
               " rw shared:6 master:2 - vfat /dev/sdb1 rw\n"
               "32 21 8:0 /sub " +
               at("bind") +
               " rw - ext4 /dev/sda rw\n"
               "33 21 0:50 / " +
               at("net") +
               " rw - nfs4 server:/export rw\n"
               "34 21 0:51 / " +
               at("fuse") +
               " rw - fuse.sshfs user@host:/ rw\n"
               "35 21 8:3 / " +
               escaped(at("data base")) +
               " rw - msdos /dev/sda3 rw\n"
               "36 21 0:60 / /snap/core/1 ro - squashfs /dev/loop0 ro\n";
    }

    testing::TempDir m_dir;
};

TEST_F(LinuxVolumesFixture, ListsLocalDrivesInMountOrder) {
    LinuxVolumes volumes = write(standardTable());
    const std::vector<Volume> drives = volumes.list();
    std::vector<std::string> roots;
    for (const Volume& v : drives) roots.push_back(v.root);
    EXPECT_EQ(roots, (std::vector<std::string>{"/", at("data"), at("usb"), at("data base")}));
    ASSERT_EQ(drives.size(), 4u);

    // The overlay root of a container is still the system drive.
    EXPECT_EQ(drives[0].fileSystem, "OVERLAY");
    EXPECT_TRUE(drives[0].isSystemDrive);
    EXPECT_EQ(drives[0].type, DriveType::Fixed);

    EXPECT_EQ(drives[1].fileSystem, "EXT4");
    EXPECT_EQ(drives[1].type, DriveType::Fixed);
    EXPECT_FALSE(drives[1].isSystemDrive);
    EXPECT_TRUE(drives[1].freeBytes.has_value());

    EXPECT_EQ(drives[2].fileSystem, "FAT32");
    EXPECT_EQ(drives[2].type, DriveType::Removable);
    EXPECT_EQ(drives[3].fileSystem, "FAT");
}

TEST_F(LinuxVolumesFixture, VolumeOfTakesTheLongestMountPoint) {
    LinuxVolumes volumes = write(standardTable());
    struct Case {
        std::string path;
        std::string root;
    };
    for (const Case& c : std::vector<Case>{{at("data"), at("data")},
                                           {at("data") + "/new/folder", at("data")},
                                           {at("data base") + "/x", at("data base")},
                                           {at("usb") + "/ISO", at("usb")},
                                           {at("data") + "/../usb/ISO", at("usb")},
                                           {at("net") + "/share", at("net")},
                                           {at("tmp"), at("tmp")},
                                           {"/", "/"}}) {
        const auto volume = volumes.volumeOf(c.path);
        ASSERT_TRUE(volume) << c.path;
        EXPECT_EQ(volume->root, c.root) << c.path;
    }
    // A network or memory file system holds its folders too, but it is no drive.
    EXPECT_EQ(volumes.volumeOf(at("tmp"))->type, DriveType::Other);
    EXPECT_EQ(volumes.volumeOf(at("net") + "/share")->type, DriveType::Other);
    EXPECT_FALSE(volumes.volumeOf("relative/path"));
    EXPECT_FALSE(volumes.volumeOf(""));
    EXPECT_FALSE(volumes.volumeOf("\\\\server\\share"));
}

TEST_F(LinuxVolumesFixture, SymbolicLinkBelongsToWhereItPoints) {
    LinuxVolumes volumes = write(standardTable());
    fs::create_directory_symlink(at("usb"), at("data") + "/to-usb");
    EXPECT_EQ(volumes.volumeOf(at("data") + "/to-usb/ISO")->root, at("usb"));
}

TEST_F(LinuxVolumesFixture, LaterMountOnTheSameFolderHidesTheEarlier) {
    LinuxVolumes volumes = write(
        "21 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "30 21 8:0 / " +
        at("shadow") +
        " rw - ext4 /dev/sda rw\n"
        "31 21 8:17 / " +
        at("shadow") + " rw - vfat /dev/sdb1 rw\n");
    const std::vector<Volume> drives = volumes.list();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1].fileSystem, "FAT32");
    EXPECT_EQ(volumes.volumeOf(at("shadow"))->fileSystem, "FAT32");
}

TEST_F(LinuxVolumesFixture, MissingOrBrokenTableGivesNoDrives) {
    LinuxVolumes missing(at("no-such-file"), at("sys"));
    EXPECT_TRUE(missing.list().empty());
    EXPECT_FALSE(missing.volumeOf("/"));

    LinuxVolumes broken = write("garbage\n\0\xff\n1 2 3\n21 0 x:y / / rw - ext4 /dev/vda rw\n"s +
                                "21 0 254:0 / / rw no-separator ext4 /dev/vda\n");
    EXPECT_TRUE(broken.list().empty());
}

}  // namespace
}  // namespace ovelin::platform
