#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/fake_file_system.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class LinuxFileSystemTest : public ::testing::Test {
  protected:
    testing::TempDir m_dir;
    LinuxFileSystem m_fs;
};

TEST_F(LinuxFileSystemTest, CreateNewFileNeverOpensWhatIsThere) {
    const std::string file = m_dir.file("TEMP.log");
    std::ofstream(file, std::ios::binary) << "keep";
    EXPECT_FALSE(m_fs.createNewFile(file));
    EXPECT_EQ(m_fs.readFile(file), "keep");

    // A dangling symbolic link is not followed: its target is not created.
    fs::create_symlink(m_dir.file("target"), m_dir.file("link"));
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("link")));
    EXPECT_FALSE(fs::exists(m_dir.file("target")));

    EXPECT_TRUE(m_fs.createNewFile(m_dir.file("new")));
    EXPECT_EQ(m_fs.fileSize(m_dir.file("new")), 0u);
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("missing/new")));
}

TEST_F(LinuxFileSystemTest, FilesAndFolders) {
    const std::string folder = m_dir.file("folder");
    EXPECT_TRUE(m_fs.createDirectory(folder));
    EXPECT_FALSE(m_fs.createDirectory(folder));
    EXPECT_TRUE(m_fs.isDirectory(folder));
    EXPECT_TRUE(m_fs.exists(folder));
    EXPECT_FALSE(m_fs.removeFile(folder));  // folders are not removed as files
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(m_fs.fileSize(folder).has_value());
    EXPECT_FALSE(m_fs.readFile(folder).has_value());

    const std::string file = m_dir.file("data.bin");
    const std::string bytes = "a\0b\xff"s;
    EXPECT_TRUE(m_fs.writeFile(file, bytes));
    EXPECT_TRUE(m_fs.writeFile(file, bytes + bytes));
    EXPECT_EQ(m_fs.readFile(file), bytes + bytes);
    EXPECT_EQ(m_fs.fileSize(file), 8u);
    EXPECT_FALSE(m_fs.isDirectory(file));
    EXPECT_TRUE(m_fs.removeFile(file));
    EXPECT_FALSE(m_fs.exists(file));
    EXPECT_FALSE(m_fs.readFile(file).has_value());
    EXPECT_FALSE(m_fs.writeFile(m_dir.file("missing/x"), "x"));
}

TEST_F(LinuxFileSystemTest, PathWithZeroByteIsRefused) {
    // The system calls would act on the text before the zero byte.
    const std::string cut = m_dir.path() + "\0/elsewhere"s;
    EXPECT_FALSE(m_fs.isDirectory(cut));
    EXPECT_FALSE(m_fs.exists(cut));
    EXPECT_FALSE(m_fs.createNewFile(m_dir.file("x") + "\0y"s));
    EXPECT_FALSE(fs::exists(m_dir.file("x")));
    EXPECT_FALSE(m_fs.writeFile(m_dir.file("w") + "\0y"s, "data"));
    EXPECT_FALSE(fs::exists(m_dir.file("w")));
    EXPECT_FALSE(m_fs.createDirectory(m_dir.file("d") + "\0y"s));
    EXPECT_EQ(m_fs.qualify("/a\0b"s), "");
}

struct DownloadFolderCase {
    const char* name;
    const char* xdgDownloadDir;
    const char* userDirsLine;  // written to user-dirs.dirs when not null
    const char* expected;      // "~" stands for the home folder
};

class UserDownloadFolder : public ::testing::TestWithParam<DownloadFolderCase> {};

TEST_P(UserDownloadFolder, FollowsTheXdgRules) {
    const DownloadFolderCase& c = GetParam();
    testing::TempDir home;
    const std::string config = home.path() + "/.config";
    fs::create_directories(config);
    if (c.userDirsLine != nullptr) {
        std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << c.userDirsLine << "\n";
    }
    std::string expected = c.expected;
    if (expected.starts_with('~')) expected = home.path() + expected.substr(1);
    EXPECT_EQ(LinuxFileSystem::userDownloadFolderFrom(c.xdgDownloadDir, nullptr, home.path().c_str()),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDownloadFolder,
    ::testing::Values(
        DownloadFolderCase{"EnvironmentWins", "/data/dl/", "XDG_DOWNLOAD_DIR=\"$HOME/Other\"", "/data/dl"},
        DownloadFolderCase{"RelativeEnvironmentIgnored", "dl", nullptr, "~/Downloads"},
        DownloadFolderCase{"UserDirsBelowHome", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/下载\"", "~/下载"},
        DownloadFolderCase{"UserDirsAbsolute", nullptr, "  XDG_DOWNLOAD_DIR=\"/srv/files/\"", "/srv/files"},
        DownloadFolderCase{"UserDirsHomeItself", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/\"", "~"},
        DownloadFolderCase{"CommentedLineIgnored", nullptr, "#XDG_DOWNLOAD_DIR=\"/srv\"", "~/Downloads"},
        DownloadFolderCase{"RelativeValueIgnored", nullptr, "XDG_DOWNLOAD_DIR=\"Downloads2\"", "~/Downloads"},
        DownloadFolderCase{"OtherVariableIgnored", nullptr, "XDG_DOWNLOAD_DIRX=\"$HOME/x\"", "~/Downloads"},
        DownloadFolderCase{"NoFile", nullptr, nullptr, "~/Downloads"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDownloadFolderConfigHome, ConfigHomeIsHonoured) {
    testing::TempDir home;
    testing::TempDir config;
    std::ofstream(config.file("user-dirs.dirs")) << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    EXPECT_EQ(LinuxFileSystem::userDownloadFolderFrom(nullptr, config.path().c_str(), home.path().c_str()),
              home.path() + "/Fetched");
}

TEST(FakeFileSystem, WindowsRules) {
    FakeFileSystem fs;
    EXPECT_FALSE(fs.isDirectory("E:\\"));
    EXPECT_FALSE(fs.createDirectory("E:\\OSDownload"));
    fs.addDrive('e');
    EXPECT_TRUE(fs.isDirectory("E:\\"));
    EXPECT_TRUE(fs.createDirectory("E:\\OSDownload"));
    EXPECT_TRUE(fs.isDirectory("e:\\osdownload\\"));
    EXPECT_TRUE(fs.isDirectory("E:\\\\OSDownload"));
    EXPECT_FALSE(fs.createDirectory("e:\\OSDOWNLOAD"));
    EXPECT_FALSE(fs.createDirectory("E:\\a\\b"));  // one level only

    EXPECT_TRUE(fs.createNewFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.createNewFile("e:\\temp.LOG"));
    EXPECT_TRUE(fs.removeFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.removeFile("E:\\OSDownload"));

    fs.setRootWritable('E', false);
    EXPECT_FALSE(fs.createNewFile("E:\\TEMP.log"));
    EXPECT_FALSE(fs.createDirectory("E:\\Other"));
    EXPECT_TRUE(fs.createNewFile("E:\\OSDownload\\inner.txt"));  // only the root refuses

    EXPECT_FALSE(fs.isDirectory("\\\\server\\share"));
    EXPECT_FALSE(fs.isDirectory(""));
}

}  // namespace
}  // namespace ovelin::platform
