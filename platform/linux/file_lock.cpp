#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovelin::platform {

namespace {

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

FileLock FileLock::lock(std::string_view path, std::chrono::milliseconds wait) {
    std::string name(path);
    std::string why;
    const int fd = openLockFile(name, why);
    if (fd < 0) return refused(std::move(name), why);
    return retry(
        std::move(name), wait,
        [fd]() -> std::variant<bool, std::string> {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
            // Interrupted: tried again after the pause.
            if (errno == EWOULDBLOCK || errno == EINTR) return false;
            return std::string("cannot be locked: ") + std::strerror(errno);
        },
        [fd] { ::close(fd); });
}

}  // namespace ovelin::platform
