#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/linux/linux_file_system.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ForkedChild;

class FileLockTest : public ::testing::Test {
  protected:
    testing::TempDir m_dir;
    std::string m_lock = m_dir.file("history.jsonl.lock");
};

TEST_F(FileLockTest, OneHolderAtATime) {
    FileLock first = FileLock::tryLock(m_lock);
    ASSERT_TRUE(first.held()) << first.error();
    EXPECT_TRUE(fs::is_regular_file(m_lock));

    // A second holder, in this process, with its own opening of the file.
    const FileLock second = FileLock::tryLock(m_lock);
    EXPECT_EQ(second.status(), FileLock::Status::Busy);
    EXPECT_NE(second.error().find(m_lock), std::string::npos) << second.error();
    EXPECT_EQ(FileLock::lock(m_lock, 50ms).status(), FileLock::Status::Busy) << "the wait ran out";

    // A waiter gets it once the holder lets go, whenever that happens during its wait.
    auto waiter = std::async(std::launch::async, [&] { return FileLock::lock(m_lock, 60s); });
    first.release();
    EXPECT_EQ(first.status(), FileLock::Status::Released);
    const FileLock third = waiter.get();
    EXPECT_TRUE(third.held()) << third.error();
    EXPECT_TRUE(fs::is_regular_file(m_lock)) << "the lock file is never removed";
}

TEST_F(FileLockTest, AMovedLockIsStillHeldOnce) {
    FileLock first = FileLock::tryLock(m_lock);
    ASSERT_TRUE(first.held());
    FileLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(FileLock::tryLock(m_lock).status(), FileLock::Status::Busy);
    moved = FileLock::tryLock(m_dir.file("other.lock"));  // lets go of the first lock
    EXPECT_TRUE(FileLock::tryLock(m_lock).held());
}

// The system lets go of a lock whose holder was killed: the file it left is taken over.
TEST_F(FileLockTest, ALockOfAKilledProcessIsTakenOver) {
    ForkedChild holder([&](const ForkedChild::Ready& ready) {
        const FileLock lock = FileLock::tryLock(m_lock);
        if (!lock.held()) return 2;
        ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(holder.waitUntilReady(60s)) << "the child could not take the lock";
    EXPECT_EQ(FileLock::tryLock(m_lock).status(), FileLock::Status::Busy) << "held in another process";
    holder.kill(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(m_lock)) << "left behind by the killed holder";
    EXPECT_TRUE(FileLock::tryLock(m_lock).held());
}

// A lock file that cannot serve is refused with its name and the reason, and nothing is removed
// or created in its place.
TEST_F(FileLockTest, ALockPathThatCannotServeIsRefusedAndLeftAlone) {
    const std::string folder = m_dir.file("folder.lock");
    fs::create_directories(folder + "/inside");
    const std::string target = m_dir.file("target");
    std::ofstream(target) << "keep";
    fs::create_symlink(target, m_dir.file("link.lock"));
    fs::create_symlink(m_dir.file("nowhere"), m_dir.file("dangling.lock"));
    std::ofstream(m_dir.file("file")) << "a file, not a folder";

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {folder, "a folder"},
        {m_dir.file("link.lock"), "a symbolic link"},
        {m_dir.file("dangling.lock"), "a symbolic link"},
        {m_dir.file("file") + "/below.lock", "cannot be opened for writing: Not a directory"},
        {m_dir.file("missing/below.lock"), "cannot be opened for writing: No such file or directory"},
    };
    for (const Case& c : cases) {
        const FileLock lock = FileLock::lock(c.path, 10ms);
        EXPECT_EQ(lock.status(), FileLock::Status::Refused) << c.path;
        EXPECT_EQ(lock.error().rfind(c.path + ": ", 0), 0u) << lock.error();
        EXPECT_NE(lock.error().find(c.reason), std::string::npos) << lock.error();
    }
    EXPECT_TRUE(fs::is_directory(folder + "/inside"));
    EXPECT_TRUE(fs::is_symlink(m_dir.file("link.lock")));
    EXPECT_EQ(LinuxFileSystem().readFile(target), "keep");
    EXPECT_FALSE(fs::exists(m_dir.file("nowhere")));
    EXPECT_FALSE(fs::exists(m_dir.file("missing")));
}

// A lock file the user may not write. Root may write any file, so there the check runs in a child
// that has given up root for the unprivileged "nobody" account.
TEST_F(FileLockTest, ALockFileThatCannotBeWrittenIsRefused) {
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(m_lock) << "";
    fs::permissions(m_lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ForkedChild child([&](const ForkedChild::Ready&) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
        const FileLock lock = FileLock::tryLock(m_lock);
        if (lock.status() != FileLock::Status::Refused) return 2;
        return lock.error() == m_lock + ": cannot be opened for writing: Permission denied" ? 0 : 4;
    });
    EXPECT_EQ(child.wait(), 0) << "2: not refused, 3: could not give up root, 4: another message";
    EXPECT_TRUE(fs::is_regular_file(m_lock));
}

}  // namespace
}  // namespace ovelin::platform
