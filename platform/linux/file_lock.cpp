#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace ovelin::platform {

namespace {

FileLock refused(std::string path, const std::string& why) {
    std::string error = path + ": " + why;
    return FileLock(FileLock::Status::Refused, std::move(path), std::move(error));
}

// The lock file opened for writing (created, private to the user, when missing), or why not.
// O_NOFOLLOW: a symbolic link is never followed to a file elsewhere; O_NONBLOCK: a pipe put in
// its place cannot hold the program at the open.
int openLockFile(const std::string& path, std::string& why) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        why = "not a file name";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            why = "a symbolic link, not a lock file";
        else if (error == EISDIR)
            why = "a folder, not a lock file";
        else
            why = std::string("cannot be opened for writing: ") + std::strerror(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "not a plain file, not a lock file";
        return -1;
    }
    return fd;
}

}  // namespace

FileLock FileLock::tryLock(std::string_view path) {
    return lock(path, std::chrono::milliseconds(0));
}

// flock has no timed form: a busy lock is tried again after a pause that grows to 50 ms. The
// holders here keep it for the few milliseconds of one small file change.
FileLock FileLock::lock(std::string_view path, std::chrono::milliseconds wait) {
    std::string name(path);
    std::string why;
    const int fd = openLockFile(name, why);
    if (fd < 0) return refused(std::move(name), why);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return FileLock(Status::Held, std::move(name), {}, [fd] { ::close(fd); });
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return refused(std::move(name), std::string("cannot be locked: ") + std::strerror(error));
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::close(fd);
    std::string error = name + ": in use by another holder";
    return FileLock(Status::Busy, std::move(name), std::move(error));
}

}  // namespace ovelin::platform
