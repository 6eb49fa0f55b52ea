#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ovelin::platform {

// Real folders through POSIX and std::filesystem; '/' separates levels. A path holding a zero
// byte is refused everywhere, since the system calls would silently act on a shorter path.
class LinuxFileSystem : public FileSystem {
  public:
    char separator() const override { return '/'; }
    bool isDirectory(std::string_view path) const override;
    bool createDirectory(std::string_view path) override;
    std::optional<std::uint64_t> fileSize(std::string_view path) const override;
    bool removeFile(std::string_view path) override;
    bool replaceFile(std::string_view from, std::string_view to) override;
    std::size_t nameLimit() const override { return 255; }
    bool exists(std::string_view path) const override;
    bool createNewFile(std::string_view path) override;
    std::optional<std::string> readFile(std::string_view path) const override;
    bool writeFile(std::string_view path, std::string_view bytes,
                   NewFileAccess access = NewFileAccess::Shared) override;
    bool appendFile(std::string_view path, std::string_view bytes) override;
    FileLock lockFile(std::string_view path, std::chrono::milliseconds wait) override;
    std::string qualify(std::string_view path) const override;
    std::string userDownloadFolder() const override;
    // The extended attribute "user.xdg.origin.url" (freedesktop's name, which file managers show).
    bool markOrigin(std::string_view path, std::string_view address) override;

    // The download folder from the given environment values (null when unset): XDG_DOWNLOAD_DIR
    // when it is an absolute path, else the XDG_DOWNLOAD_DIR line of user-dirs.dirs in the
    // configuration folder (XDG_CONFIG_HOME, default ~/.config), else ~/Downloads.
    static std::string userDownloadFolderFrom(const char* xdgDownloadDir, const char* xdgConfigHome,
                                              const char* home);
};

}  // namespace ovelin::platform
