#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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

}  // namespace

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
    if (!source || !target || ::lstat(source->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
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
    auto p = toPath(path);
    if (!p || isDirectory(*p)) return std::nullopt;
    const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Read in large blocks into room for the whole file: byte-wise stream reading costs more than
    // the parsing of a large history.
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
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

bool LinuxFileSystem::writeFile(std::string_view path, std::string_view bytes) {
    auto p = toPath(path);
    if (!p) return false;
    std::ofstream out(*p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool LinuxFileSystem::appendFile(std::string_view path, std::string_view bytes) {
    auto p = toPath(path);
    if (!p) return false;
    // O_APPEND: every write lands at the end as one piece, even with another writer.
    const int fd = ::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && written == bytes.size();
}

bool LinuxFileSystem::renameFile(std::string_view from, std::string_view to) {
    auto source = toPath(from);
    auto target = toPath(to);
    return source && target && ::rename(source->c_str(), target->c_str()) == 0;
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
