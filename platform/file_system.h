#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace ovelin::platform {

// Who may use a file that a whole-file write creates. A file it replaces keeps its own
// permissions (Linux: its mode; Windows: its security descriptor, as ReplaceFileW keeps it).
enum class NewFileAccess {
    Shared,          // Linux: 0666 less the umask; Windows: what the folder hands down
    Private,         // Linux: 0600 (remembered state, settings); Windows: what the folder hands down
    PrivateProgram,  // Linux: 0700 (a program the user runs); Windows: what the folder hands down
};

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
    // Gives `from` (a file or link, or a folder when nothing is at `to`) the name `to` in one
    // step, replacing a file of that name: a reader sees the old file or the new one, never half of
    // one. A folder at `to` is never replaced. Both are on the same volume.
    virtual bool replaceFile(std::string_view from, std::string_view to) = 0;
    // The longest name of one folder entry the platform accepts, in bytes of its UTF-8 form.
    virtual std::size_t nameLimit() const = 0;
    virtual bool exists(std::string_view path) const = 0;
    // Creates a new empty file; fails when the file already exists.
    virtual bool createNewFile(std::string_view path) = 0;
    // The whole file; nothing for a folder or a file that cannot be read.
    virtual std::optional<std::string> readFile(std::string_view path) const = 0;
    // Replaces the whole file in one step: the bytes go to a new file of a name unique to this
    // process and call in the same folder, reach the disk, and then take the file's name, so that
    // a reader (or a crash) sees the old bytes or the new ones, never a part. A new file gets
    // `access`; a replaced one keeps its permissions. A folder is never replaced.
    virtual bool writeFile(std::string_view path, std::string_view bytes,
                           NewFileAccess access = NewFileAccess::Shared) = 0;
    // Adds the bytes at the end of the file (created when missing) in one write, so that records
    // appended by two writers never interleave; with no bytes it only proves the file writable.
    virtual bool appendFile(std::string_view path, std::string_view bytes) = 0;
    // The exclusive lock of the lock file `path` (see FileLock), waiting up to `wait` for another
    // holder to let go; a zero wait only tries.
    virtual FileLock lockFile(std::string_view path, std::chrono::milliseconds wait) = 0;
    // Absolute form of a path (the current directory in front of a relative one, "." and ".."
    // resolved); empty when the path cannot be qualified (empty, too long, not a path).
    virtual std::string qualify(std::string_view path) const = 0;
    // The user's own download folder (Linux: the XDG download directory, else ~/Downloads),
    // without a trailing separator; empty when the user has no home.
    virtual std::string userDownloadFolder() const = 0;
    // Marks a downloaded file with the address it came from, as browsers do, so that the system's
    // own checks apply when it is opened (Windows: the "Zone.Identifier" stream, Internet zone;
    // Linux: the extended attribute "user.xdg.origin.url"). Best effort: false where the file
    // system keeps no such mark. The address is recorded as OriginAddress gives it.
    virtual bool markOrigin(std::string_view path, std::string_view address) = 0;
};

// An address as a download's origin mark records it: without a user name or password (never
// stored in the clear) and cut at the first control character (the mark is a line of text).
std::string OriginAddress(std::string_view address);

// The text of a Windows "Zone.Identifier" stream for a file downloaded from `address` (the
// Internet zone, the address as OriginAddress gives it), with CR LF line ends.
std::string ZoneIdentifierText(std::string_view address);

// The real folders' whole-file read and write behind FileSystem::readFile and writeFile, for the
// parts that work on real folders without a FileSystem (the catalogue's copies in the work folder).
std::optional<std::string> ReadWholeFile(std::string_view path);
bool WriteWholeFile(std::string_view path, std::string_view bytes, NewFileAccess access);

// The name of the new file that a whole-file write of `path` first writes: in the same folder
// (which the separators '/' and '\\' end), unique to the process `process` and its call `call`,
// and short, so that it fits wherever the file's own name fits.
std::string TemporaryNameBeside(std::string_view path, unsigned long process, unsigned long call);

}  // namespace ovelin::platform
