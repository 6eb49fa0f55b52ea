/*
 * Checks how the aria2 program is found and how the per-user work folder is prepared for it.
 * FindInstalledAria2 takes an explicit path first and otherwise searches a PATH-style list for an
 * executable aria2c. PrepareWorkDir makes a 0700 folder under the XDG cache home and puts a fresh
 * copy of that program in it as KwuAria2c.exe. The work-folder tests point XDG_CACHE_HOME at a
 * temporary folder and need a real aria2c on PATH.
 */
#include "runtime/work_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_system_info.h"
#include "tests/support/temp_dir.h"

namespace ovelin::runtime {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    // Truncating means the later write of "damaged" leaves only those bytes in the copy.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path) {
    // Reads in binary mode, so the copy and the installed program are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WorkDirTest, FindsTheInstalledAria2) {
    testing::TempDir dir;
    // A non-empty first argument wins over the search list and comes back unchanged.
    EXPECT_EQ(FindInstalledAria2("/opt/custom/aria2c", "/usr/bin"), "/opt/custom/aria2c");
    EXPECT_EQ(FindInstalledAria2(nullptr, dir.path().c_str()), "");
    writeFile(dir.file("aria2c"), "#!/bin/sh\n");
    EXPECT_EQ(FindInstalledAria2(nullptr, dir.path().c_str()), "") << "not executable";
    std::filesystem::permissions(dir.file("aria2c"), std::filesystem::perms::owner_all);
    // The list holds a folder that does not exist, then an empty entry, then the temp folder. Both
    // bad entries are passed over, and the empty first argument counts as none, just as nullptr
    // does.
    const std::string path = "/nonexistent::" + dir.path();
    EXPECT_EQ(FindInstalledAria2("", path.c_str()), dir.file("aria2c"));
}

TEST(WorkDirTest, EveryStartRewritesTheAria2Copy) {
    testing::TempDir dir;
    const std::string cache = dir.file("cache");
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string aria2 = FindInstalledAria2(nullptr, std::getenv("PATH"));
    ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";

    platform::LinuxSystemInfo system;
    platform::LinuxFileSystem fileSystem;
    const std::string workDir = PrepareWorkDir(system, fileSystem, aria2);
    // The returned folder ends in a slash, so file names are appended to it directly.
    EXPECT_EQ(workDir, cache + "/ovelin-store/");
    const std::string copy = workDir + "KwuAria2c.exe";
    EXPECT_EQ(readFile(copy), readFile(aria2));
    struct stat info {};
    ASSERT_EQ(::stat(workDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A damaged copy is replaced by the next start (by a new file, not written in place).
    writeFile(copy, "damaged");
    struct stat before {};
    ASSERT_EQ(::stat(copy.c_str(), &before), 0);
    PrepareWorkDir(system, fileSystem, aria2);
    struct stat after {};
    ASSERT_EQ(::stat(copy.c_str(), &after), 0);
    EXPECT_EQ(readFile(copy), readFile(aria2));
    EXPECT_NE(before.st_ino, after.st_ino);
    // The replacement must still be runnable by its owner.
    EXPECT_TRUE(after.st_mode & S_IXUSR);
    // Only the copy may remain, so any temporary file used to make the replacement has to be gone.
    for (const auto& entry : std::filesystem::directory_iterator(workDir)) {
        EXPECT_EQ(entry.path().filename(), "KwuAria2c.exe") << "left behind: " << entry.path();
    }
}

TEST(WorkDirTest, MissingSourceLeavesTheFolderUsable) {
    testing::TempDir dir;
    ::setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
    platform::LinuxSystemInfo system;
    platform::LinuxFileSystem fileSystem;
    // The folder is still made when the source is missing; only the copy is absent.
    const std::string workDir = PrepareWorkDir(system, fileSystem, dir.file("no-such-aria2c"));
    EXPECT_TRUE(std::filesystem::is_directory(workDir));
    EXPECT_FALSE(std::filesystem::exists(workDir + "KwuAria2c.exe"));
}

}  // namespace
}  // namespace ovelin::runtime
