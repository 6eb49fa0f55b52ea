#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/linux/xdg_directories.h"

namespace ovelin::platform {

namespace {

// Nothing when the text cannot name a file: empty, or holding a zero byte.
std::optional<std::string> toPath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(path);
}

std::string homeFolder(const char* home) {
    if (home != nullptr && home[0] == '/') return home;
    // No usable $HOME: the password database knows the user's home.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// user-dirs.dirs, as written by xdg-user-dirs-update: shell-style lines
//   XDG_DOWNLOAD_DIR="$HOME/Downloads"
// whose value is either "$HOME/..." or an absolute path; '#' starts a comment line.
std::string downloadDirFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::string_view rest(line);
        rest.remove_prefix(start);
        constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
        if (!rest.starts_with(key)) continue;
        rest.remove_prefix(key.size());
        if (rest.size() < 2 || rest.front() != '"') continue;
        std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) continue;
        std::string value;
        for (std::size_t i = 1; i < close; ++i) {
            if (rest[i] == '\\' && i + 1 < close) ++i;
            value.push_back(rest[i]);
        }
        if (value.starts_with("$HOME")) {
            std::string_view tail = std::string_view(value).substr(5);
            if (!tail.empty() && tail.front() != '/') continue;
            if (home.empty()) continue;
            return withoutTrailingSlashes(home + std::string(tail));
        }
        if (value.starts_with('/')) return withoutTrailingSlashes(value);
    }
    return {};
}

// Writes all of `bytes`, going on after interrupted and partial writes.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view path) {
    auto p = toPath(path);
    if (!p) return std::nullopt;
    const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read in large blocks into room for the whole file: byte-wise stream reading costs more than
    // the parsing of a large history.
    std::string bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool WriteWholeFile(std::string_view path, std::string_view bytes, NewFileAccess access) {
    auto target = toPath(path);
    if (!target) return false;
    mode_t mode = access == NewFileAccess::Private          ? 0600
                  : access == NewFileAccess::PrivateProgram ? 0700
                                                            : 0666;
    // A private mode is set as it is, whatever the umask; a shared one is left to the umask.
    bool setMode = access != NewFileAccess::Shared;
    struct stat existing {};
    if (::lstat(target->c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return false;
        // The file it replaces keeps its mode (a symbolic link is replaced by a new file).
        if (S_ISREG(existing.st_mode)) {
            mode = existing.st_mode & 0777;
            setMode = true;
        }
    }
    static std::atomic<unsigned long> calls{0};
    std::string temporary;
    int fd = -1;
    // O_EXCL: a name taken (left by a crashed writer of the same process id) is never reused.
    for (int attempt = 0; fd < 0 && attempt < 64; ++attempt) {
        temporary = TemporaryNameBeside(*target, static_cast<unsigned long>(::getpid()), calls++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    if (setMode) ok = ok && ::fchmod(fd, mode) == 0;
    // On the disk before it takes the name: a crash must not leave an empty or partial file.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target->c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool LinuxFileSystem::isDirectory(std::string_view path) const {
    auto p = toPath(path);
    struct stat info {};
    return p && ::stat(p->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxFileSystem::createDirectory(std::string_view path) {
    auto p = toPath(path);
    return p && ::mkdir(p->c_str(), 0777) == 0;
}

std::optional<std::uint64_t> LinuxFileSystem::fileSize(std::string_view path) const {
    auto p = toPath(path);
    struct stat info {};
    if (!p || ::stat(p->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool LinuxFileSystem::removeFile(std::string_view path) {
    auto p = toPath(path);
    return p && ::unlink(p->c_str()) == 0;
}

bool LinuxFileSystem::replaceFile(std::string_view from, std::string_view to) {
    auto source = toPath(from);
    auto target = toPath(to);
    struct stat info {};
    if (!source || !target || ::lstat(source->c_str(), &info) != 0) return false;
    struct stat existing {};
    const bool occupied = ::lstat(target->c_str(), &existing) == 0;
    // rename() would put a folder in place of an empty folder; neither kind replaces a folder here.
    if (occupied && (S_ISDIR(existing.st_mode) || S_ISDIR(info.st_mode))) return false;
    return ::rename(source->c_str(), target->c_str()) == 0;
}

bool LinuxFileSystem::exists(std::string_view path) const {
    auto p = toPath(path);
    struct stat info {};
    return p && ::lstat(p->c_str(), &info) == 0;
}

bool LinuxFileSystem::createNewFile(std::string_view path) {
    auto p = toPath(path);
    if (!p) return false;
    // O_EXCL: never opens (or truncates) a file or a symbolic link that is already there.
    int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<std::string> LinuxFileSystem::readFile(std::string_view path) const {
    return ReadWholeFile(path);
}

bool LinuxFileSystem::writeFile(std::string_view path, std::string_view bytes, NewFileAccess access) {
    return WriteWholeFile(path, bytes, access);
}

bool LinuxFileSystem::appendFile(std::string_view path, std::string_view bytes) {
    auto p = toPath(path);
    if (!p) return false;
    // O_APPEND: every write lands at the end as one piece, even with another writer.
    const int fd = ::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

FileLock LinuxFileSystem::lockFile(std::string_view path, std::chrono::milliseconds wait) {
    return FileLock::lock(path, wait);
}

std::string LinuxFileSystem::qualify(std::string_view path) const {
    auto p = toPath(path);
    if (!p || p->size() >= PATH_MAX) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(*p, error);
    if (error) return {};
    std::string result = absolute.lexically_normal().string();
    if (result.size() >= PATH_MAX) return {};
    return result;
}

bool LinuxFileSystem::markOrigin(std::string_view path, std::string_view address) {
    const std::optional<std::string> p = toPath(path);
    const std::string origin = OriginAddress(address);
    return p && !origin.empty() &&
           ::setxattr(p->c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) == 0;
}

std::string LinuxFileSystem::userDownloadFolder() const {
    return userDownloadFolderFrom(std::getenv("XDG_DOWNLOAD_DIR"), std::getenv("XDG_CONFIG_HOME"),
                                  std::getenv("HOME"));
}

std::string LinuxFileSystem::userDownloadFolderFrom(const char* xdgDownloadDir, const char* xdgConfigHome,
                                                    const char* home) {
    if (xdgDownloadDir != nullptr && xdgDownloadDir[0] == '/') return withoutTrailingSlashes(xdgDownloadDir);
    std::string homeDir = homeFolder(home);
    const std::string configDir = xdg::ConfigHome(xdgConfigHome, homeDir);
    if (!configDir.empty()) {
        std::string fromFile = downloadDirFromUserDirs(configDir + "/user-dirs.dirs", homeDir);
        if (!fromFile.empty()) return fromFile;
    }
    if (homeDir.empty()) return {};
    return withoutTrailingSlashes(homeDir) + "/Downloads";
}

}  // namespace ovelin::platform
