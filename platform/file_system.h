#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::platform {

// The file operations the storage and download rules need, so that those rules can be tested
// with Windows-style paths on a fake as well as on real folders.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual char separator() const = 0;  // '\\' or '/'
    virtual bool isDirectory(std::string_view path) const = 0;
    virtual bool createDirectory(std::string_view path) = 0;  // one level
    virtual std::optional<std::uint64_t> fileSize(std::string_view path) const = 0;
    virtual bool removeFile(std::string_view path) = 0;
    // Gives the file `from` the name `to` in one step, replacing a file of that name: the old file
    // stays whole until the new one takes its place. Both are in the same folder; fails for a folder.
    virtual bool replaceFile(std::string_view from, std::string_view to) = 0;
    // The longest name of one folder entry the platform accepts, in bytes of its UTF-8 form.
    virtual std::size_t nameLimit() const = 0;
    virtual bool exists(std::string_view path) const = 0;
    // Creates a new empty file; fails when the file already exists.
    virtual bool createNewFile(std::string_view path) = 0;
    virtual std::optional<std::string> readFile(std::string_view path) const = 0;
    // Replaces the whole file.
    virtual bool writeFile(std::string_view path, std::string_view bytes) = 0;
    // Adds the bytes at the end of the file (created when missing) in one write, so that records
    // appended by two writers never interleave; with no bytes it only proves the file writable.
    virtual bool appendFile(std::string_view path, std::string_view bytes) = 0;
    // Renames a file, replacing `to` in one step (a reader sees the old or the new file, never
    // half of one).
    virtual bool renameFile(std::string_view from, std::string_view to) = 0;
    // Absolute form of a path (the current directory in front of a relative one, "." and ".."
    // resolved); empty when the path cannot be qualified (empty, too long, not a path).
    virtual std::string qualify(std::string_view path) const = 0;
    // The user's own download folder (Linux: the XDG download directory, else ~/Downloads),
    // without a trailing separator; empty when the user has no home.
    virtual std::string userDownloadFolder() const = 0;
};

}  // namespace ovelin::platform
