#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ovelin::platform {

// An in-memory tree with Windows-style paths ("E:\\OSDownload"), '\\' as separator and names
// compared without regard to ASCII letter case. A drive root ("E:\\") exists only once added.
// Empty pieces (doubled backslashes) are skipped when a path is looked up, as Windows does.
class FakeFileSystem : public FileSystem {
  public:
    // Adds the root of a drive, "E:\\" for 'E'.
    void addDrive(char letter);
    // Files and folders can no longer be created directly in the drive's root.
    void setRootWritable(char letter, bool writable);
    // Drive of paths that begin with one backslash, and folder of relative paths ("C:\\").
    void setCurrentDirectory(std::string directory);
    void setUserDownloadFolder(std::string folder);
    // Every directory and file, upper-cased keys, for tests that check nothing else was made.
    std::set<std::string> entries() const;

    char separator() const override { return '\\'; }
    bool isDirectory(std::string_view path) const override;
    bool createDirectory(std::string_view path) override;
    std::optional<std::uint64_t> fileSize(std::string_view path) const override;
    bool removeFile(std::string_view path) override;
    bool replaceFile(std::string_view from, std::string_view to) override;
    std::size_t nameLimit() const override { return 255; }
    bool exists(std::string_view path) const override;
    bool createNewFile(std::string_view path) override;
    std::optional<std::string> readFile(std::string_view path) const override;
    // In one piece, as the real ones; the fake keeps no permissions.
    bool writeFile(std::string_view path, std::string_view bytes,
                   NewFileAccess access = NewFileAccess::Shared) override;
    bool appendFile(std::string_view path, std::string_view bytes) override;
    // Kept in memory: a second lock of the same file is Busy at once (a fake cannot wait for the
    // holder, which lets go only when its object ends); a folder, or a place where no file can be
    // made, refuses. The lock file is created, as on disk.
    FileLock lockFile(std::string_view path, std::chrono::milliseconds wait) override;
    std::string qualify(std::string_view path) const override;
    std::string userDownloadFolder() const override;
    // Kept with the file, as a real mark is (a rename keeps it): origin() reads it back.
    bool markOrigin(std::string_view path, std::string_view address) override;
    std::optional<std::string> origin(std::string_view path) const;

  private:
    struct Node {
        bool directory = false;
        std::string bytes;
        std::optional<std::string> origin;
    };
    // "E:\\A\\B" for "e:\\a\\\\b\\"; empty when the path names no place on a drive.
    std::string key(std::string_view path) const;
    static std::string parentKey(const std::string& key);
    bool mayCreateIn(const std::string& parent) const;
    // A new folder or empty file; false when something is there or nothing may be made there.
    bool createNew(std::string_view path, bool directory);
    // Writes (or with `append` adds) the bytes of a file, made when missing.
    bool put(std::string_view path, std::string_view bytes, bool append);

    mutable std::mutex m_mutex;
    std::map<std::string, Node> m_nodes;
    std::set<char> m_readOnlyRoots;
    std::set<std::string> m_locked;
    std::string m_currentDirectory = "C:\\";
    std::string m_userDownloadFolder = "C:\\Users\\user\\Downloads";
};

}  // namespace ovelin::platform
