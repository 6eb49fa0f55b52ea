// The lock of a lock file through LockFileEx, on real files of the test's own Wine prefix.
// Not shown here: that the system lets go of a killed holder's lock (Linux shows it with a killed
// child in tests/platform/file_lock_test.cpp; on Windows the system ends the locks of a process
// that ends).
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win/win_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

using namespace std::chrono_literals;

TEST(WinFileLock, ASecondOpeningCannotLockWhileTheFirstHolds) {
    testing::TempDir dir;
    const std::string path = dir.file("unfinished.json.lock");
    FileLock first = FileLock::tryLock(path);
    ASSERT_TRUE(first.held()) << first.error();
    const FileLock second = FileLock::lock(path, 50ms);
    EXPECT_EQ(second.status(), FileLock::Status::Busy);
    EXPECT_EQ(second.error(), path + ": in use by another holder");
    // Through the file system as well, as the state files take it.
    EXPECT_EQ(WinFileSystem().lockFile(path, 0ms).status(), FileLock::Status::Busy);

    first.release();
    const FileLock third = WinFileSystem().lockFile(path, 0ms);
    EXPECT_TRUE(third.held()) << third.error();
    EXPECT_NE(::GetFileAttributesW(std::wstring(path.begin(), path.end()).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the lock file stays";
}

TEST(WinFileLock, AFolderIsRefusedAndKept) {
    testing::TempDir dir;
    const std::string folder = dir.file("history.jsonl.lock");
    ASSERT_TRUE(WinFileSystem().createDirectory(folder));
    ASSERT_TRUE(WinFileSystem().writeFile(folder + "\\inside", "x"));
    const FileLock lock = FileLock::tryLock(folder);
    EXPECT_EQ(lock.status(), FileLock::Status::Refused);
    EXPECT_EQ(lock.error(), folder + ": a folder, not a lock file");
    EXPECT_EQ(WinFileSystem().readFile(folder + "\\inside"), "x");
    EXPECT_EQ(FileLock::tryLock(dir.file("missing\\x.lock")).status(), FileLock::Status::Refused);
}

}  // namespace
}  // namespace ovelin::platform
