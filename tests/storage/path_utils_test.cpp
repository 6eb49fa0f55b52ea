/*
 * Checks the path helpers in storage/path_utils against both a fake Windows-style file system and
 * the real Linux one, so each rule is seen with '\' and with '/'. CreateDirectoryTree gets the
 * most cases: it rewrites its path argument in place and creates each missing level. The fake's
 * entry set, taken before and after the call, shows exactly which folders were added.
 * IsExistingDirectory, QualifyPath, JoinPath and FolderOf are then checked case by case against
 * literal expected strings.
 */
#include "storage/path_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/fake/fake_file_system.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::storage {
namespace {

using platform::FakeFileSystem;

struct TreeCase {
    const char* name;
    std::string path;
    std::string rewritten;
    bool result;
    // Compared with the entries added to the fake, which stores its keys upper-cased, so these are
    // written that way too.
    std::set<std::string> created;  // folders that must be new afterwards (upper-cased keys)
};

class CreateDirectoryTreeWindows : public ::testing::TestWithParam<TreeCase> {};

TEST_P(CreateDirectoryTreeWindows, RewritesThePathAndCreatesEveryLevel) {
    const TreeCase& c = GetParam();
    FakeFileSystem fs;
    fs.addDrive('C');
    fs.addDrive('D');
    fs.addDrive('E');
    fs.createDirectory("C:\\Windows");
    fs.writeFile("D:\\Blocked", "a file where a folder should go");
    // Snapshot of every entry before the call, so the loop below can collect exactly what the call
    // added.
    const std::set<std::string> before = fs.entries();

    std::string path = c.path;
    // The path is rewritten even when the call fails, so both the result and the new text are
    // checked every time.
    EXPECT_EQ(CreateDirectoryTree(path, fs), c.result);
    EXPECT_EQ(path, c.rewritten);

    std::set<std::string> added;
    for (const std::string& entry : fs.entries()) {
        if (!before.contains(entry)) added.insert(entry);
    }
    EXPECT_EQ(added, c.created);
    for (const std::string& folder : c.created) EXPECT_TRUE(fs.isDirectory(folder)) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDirectoryTreeWindows,
    ::testing::Values(
        TreeCase{"OneFolderBelowRoot", "E:\\OSDownload", "E:\\OSDownload\\", true, {"E:\\OSDOWNLOAD"}},
        TreeCase{"DoubledSeparatorCollapsed",
                 "C:\\Windows\\\\Temp",
                 "C:\\Windows\\Temp\\",
                 true,
                 {"C:\\WINDOWS\\TEMP"}},
        TreeCase{"DriveRootAloneIsOnlyTested", "D:\\", "D:\\", true, {}},
        TreeCase{"TwoNewLevels",
                 "D:\\Downloads\\Images",
                 "D:\\Downloads\\Images\\",
                 true,
                 {"D:\\DOWNLOADS", "D:\\DOWNLOADS\\IMAGES"}},
        TreeCase{"ManySeparatorsCollapsed", "E:\\\\\\a\\\\b\\\\", "E:\\a\\b\\", true, {"E:\\A", "E:\\A\\B"}},
        TreeCase{
            "TrailingDoubledSeparator", "E:\\OSDownload\\\\", "E:\\OSDownload\\", true, {"E:\\OSDOWNLOAD"}},
        TreeCase{"DrivelessPathGoesBelowCurrentRoot",
                 "Data\\Sub",
                 "\\Data\\Sub\\",
                 true,
                 {"C:\\DATA", "C:\\DATA\\SUB"}},
        TreeCase{"MissingDriveCreatesNothing", "Q:\\x\\y", "Q:\\x\\y\\", false, {}},
        TreeCase{"MissingDriveOneLevel", "Q:\\OSDownload", "Q:\\OSDownload\\", false, {}},
        TreeCase{"FileInTheWayStopsAtThatLevel",
                 "D:\\Blocked\\Inner\\Deep",
                 "D:\\Blocked\\Inner\\Deep\\",
                 false,
                 {}},
        TreeCase{"ChineseNames", "E:\\下载\\镜像", "E:\\下载\\镜像\\", true, {"E:\\下载", "E:\\下载\\镜像"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A second call on the rewritten path finds every level present: it returns true and changes
// neither the path nor the fake's entries.
TEST(CreateDirectoryTreeWindowsRepeat, SecondCallChangesNothing) {
    FakeFileSystem fs;
    fs.addDrive('E');
    std::string path = "E:\\OSDownload";
    ASSERT_TRUE(CreateDirectoryTree(path, fs));
    const std::set<std::string> after = fs.entries();
    EXPECT_TRUE(CreateDirectoryTree(path, fs));
    EXPECT_EQ(path, "E:\\OSDownload\\");
    EXPECT_EQ(fs.entries(), after);
}

// The drive exists but its root refuses writes, so the one level cannot be created and the call
// fails.
TEST(CreateDirectoryTreeWindowsRepeat, UnwritableRootFails) {
    FakeFileSystem fs;
    fs.addDrive('E');
    fs.setRootWritable('E', false);
    std::string path = "E:\\OSDownload";
    EXPECT_FALSE(CreateDirectoryTree(path, fs));
    EXPECT_EQ(path, "E:\\OSDownload\\");
    EXPECT_FALSE(fs.isDirectory("E:\\OSDownload"));
}

// The same rules on real folders, with '/' as the separator.
class CreateDirectoryTreeLinux : public ::testing::Test {
  protected:
    testing::TempDir m_dir;
    platform::LinuxFileSystem m_fs;
};

TEST_F(CreateDirectoryTreeLinux, CreatesLevelsAndCollapsesDoubledSeparators) {
    // The temp path is absolute, so the doubled separator right after it and the triple one
    // further in must both collapse.
    std::string path = m_dir.path() + "//a///b/c";
    EXPECT_TRUE(CreateDirectoryTree(path, m_fs));
    EXPECT_EQ(path, m_dir.path() + "/a/b/c/");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() + "/a/b/c"));
    // A second call is only a test.
    EXPECT_TRUE(CreateDirectoryTree(path, m_fs));
    EXPECT_EQ(path, m_dir.path() + "/a/b/c/");
}

// The root alone is treated as one existing level, and no second '/' is added.
TEST_F(CreateDirectoryTreeLinux, RootAloneIsOneExistingLevel) {
    std::string path = "/";
    EXPECT_TRUE(CreateDirectoryTree(path, m_fs));
    EXPECT_EQ(path, "/");
}

TEST_F(CreateDirectoryTreeLinux, RelativePathIsTakenFromTheRoot) {
    // "tmp" names /tmp (which exists), not a folder below the current directory.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory is changed only for this call and restored before the checks, so later
    // tests are not affected by it.
    std::filesystem::current_path(m_dir.path());
    std::string path = "tmp";
    EXPECT_TRUE(CreateDirectoryTree(path, m_fs));
    std::filesystem::current_path(before);
    EXPECT_EQ(path, "/tmp/");
    // Proves the relative name was not created below the working directory.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() + "/tmp"));
}

TEST_F(CreateDirectoryTreeLinux, FileInTheWayLeavesDeeperLevelsAlone) {
    // A plain file where the first new level should go.
    std::ofstream(m_dir.file("file")) << "x";
    std::string path = m_dir.path() + "/file/inner/deep";
    EXPECT_FALSE(CreateDirectoryTree(path, m_fs));
    EXPECT_EQ(path, m_dir.path() + "/file/inner/deep/");
    std::ifstream in(m_dir.file("file"));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "x");
}

TEST(IsExistingDirectory, OnlyDirectoriesCount) {
    testing::TempDir dir;
    platform::LinuxFileSystem fs;
    std::ofstream(dir.file("plain")) << "x";
    EXPECT_TRUE(IsExistingDirectory(fs, dir.path()));
    EXPECT_TRUE(IsExistingDirectory(fs, dir.path() + "/"));
    EXPECT_FALSE(IsExistingDirectory(fs, dir.file("plain")));
    EXPECT_FALSE(IsExistingDirectory(fs, dir.file("missing")));
    EXPECT_FALSE(IsExistingDirectory(fs, ""));
    // The std::string of length 3 keeps the zero byte, so the path holds an embedded '\0' and must
    // not count as a directory.
    EXPECT_FALSE(IsExistingDirectory(fs, std::string(dir.path()) + std::string("\0/x", 3)));

    FakeFileSystem fake;
    fake.addDrive('D');
    EXPECT_TRUE(IsExistingDirectory(fake, "D:\\"));
    // On the fake, a lower-case drive letter with no separator still names the existing root.
    EXPECT_TRUE(IsExistingDirectory(fake, "d:"));
    EXPECT_FALSE(IsExistingDirectory(fake, "E:\\"));
    EXPECT_FALSE(IsExistingDirectory(fake, ""));
}

struct QualifyCase {
    const char* input;
    const char* expected;
};

class QualifyPathWindows : public ::testing::TestWithParam<QualifyCase> {};

TEST_P(QualifyPathWindows, GivesTheAbsoluteForm) {
    FakeFileSystem fs;
    // Relative inputs resolve against this folder: "Data" becomes C:\Work\Data, and "\Data" goes
    // to the root of its drive, C.
    fs.setCurrentDirectory("C:\\Work");
    EXPECT_EQ(QualifyPath(fs, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, QualifyPathWindows,
                         ::testing::Values(QualifyCase{"G:\\Images", "G:\\Images"},
                                           QualifyCase{"G:\\Images\\", "G:\\Images\\"},
                                           QualifyCase{"G:\\a\\..\\b\\.\\c", "G:\\b\\c"},
                                           QualifyCase{"\\Data", "C:\\Data"},
                                           QualifyCase{"Data", "C:\\Work\\Data"}, QualifyCase{"", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// "G:\" plus 255 letters is 258 characters and comes back unchanged; plus 257 letters it is 260
// characters and yields an empty string.
TEST(QualifyPathWindowsLimits, LongPathCannotBeQualified) {
    FakeFileSystem fs;
    EXPECT_EQ(QualifyPath(fs, "G:\\" + std::string(255, 'a')), "G:\\" + std::string(255, 'a'));
    EXPECT_EQ(QualifyPath(fs, "G:\\" + std::string(257, 'a')), "");
}

TEST(QualifyPathLinux, AbsoluteNormalisedAndLimited) {
    platform::LinuxFileSystem fs;
    // "." and ".." are removed, and a trailing '/' is kept.
    EXPECT_EQ(QualifyPath(fs, "/a/./b/../c"), "/a/c");
    EXPECT_EQ(QualifyPath(fs, "/a/b/"), "/a/b/");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(QualifyPath(fs, "sub/x"), cwd + "/sub/x");
    // A 5001-character path cannot be qualified and gives an empty string, the same result as an
    // empty input.
    EXPECT_EQ(QualifyPath(fs, std::string("/").append(5000, 'a')), "");
    EXPECT_EQ(QualifyPath(fs, ""), "");
}

// A separator is added only when the first part does not already end with one, so a root joins
// without doubling it.
TEST(JoinPath, OneSeparatorBetween) {
    FakeFileSystem windows;
    platform::LinuxFileSystem linux;
    EXPECT_EQ(JoinPath(windows, "E:\\", "OSDownload"), "E:\\OSDownload");
    EXPECT_EQ(JoinPath(windows, "C:\\Users\\u\\Downloads", "OSDownload"),
              "C:\\Users\\u\\Downloads\\OSDownload");
    EXPECT_EQ(JoinPath(linux, "/", "OSDownload"), "/OSDownload");
    EXPECT_EQ(JoinPath(linux, "/mnt/data", "OSDownload"), "/mnt/data/OSDownload");
}

// The folder "打开所在目录" opens: the file's folder with each platform's separator, a root kept
// whole.
TEST(FolderOf, EachPlatformsSeparatorAndRoots) {
    const FakeFileSystem windows;
    const platform::LinuxFileSystem posix;
    // Holds each file system by reference, so Windows-style and POSIX cases can share one table.
    const struct {
        const platform::FileSystem& fs;
        const char* path;
        const char* folder;
    } cases[] = {
        {windows, "D:\\OSDownload\\win11.iso", "D:\\OSDownload"},
        {windows, "D:\\OSDownload\\\\win11.iso", "D:\\OSDownload"},
        {windows, "C:\\win11.iso", "C:\\"},
        {windows, "win11.iso", ""},
        {posix, "/home/u/下载/win11.iso", "/home/u/下载"},
        {posix, "/home/u//win11.iso", "/home/u"},
        {posix, "/win11.iso", "/"},
        {posix, "win11.iso", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.fs, c.path), c.folder) << c.path;
    }
}

}  // namespace
}  // namespace ovelin::storage
