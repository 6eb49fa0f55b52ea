#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ovelin::platform {

// Real folders through the wide Windows calls: paths are UTF-8 inside the program, '\\' separates
// levels ('/' is accepted too), and paths longer than 260 characters work (win/wide_text.h).
class WinFileSystem : public FileSystem {
  public:
    char separator() const override { return '\\'; }
    bool isDirectory(std::string_view path) const override;
    bool createDirectory(std::string_view path) override;
    std::optional<std::uint64_t> fileSize(std::string_view path) const override;
    bool removeFile(std::string_view path) override;
    // MoveFileExW with MOVEFILE_REPLACE_EXISTING: the old file stays whole until the new one takes
    // its name.
    bool replaceFile(std::string_view from, std::string_view to) override;
    std::size_t nameLimit() const override { return 255; }  // NTFS: 255 UTF-16 units, at least 255 bytes
    bool exists(std::string_view path) const override;
    bool createNewFile(std::string_view path) override;
    std::optional<std::string> readFile(std::string_view path) const override;
    // Written to a new file beside it, flushed, then put in place in one step (ReplaceFileW over a
    // file, which keeps its security descriptor; MoveFileExW where there is none), so that a
    // reader sees the old or the new bytes, never a part; a file held open by a running program
    // (an aria2 still running from it) stays as it is and the write reports false.
    bool writeFile(std::string_view path, std::string_view bytes,
                   NewFileAccess access = NewFileAccess::Shared) override;
    // FILE_APPEND_DATA: every write lands at the end as one piece, even with another writer.
    bool appendFile(std::string_view path, std::string_view bytes) override;
    FileLock lockFile(std::string_view path, std::chrono::milliseconds wait) override;
    // GetFullPathNameW's answer; empty when it is 260 characters or longer, as the classic
    // qualification gives no result for such a path.
    std::string qualify(std::string_view path) const override;
    // The user's Downloads known folder.
    std::string userDownloadFolder() const override;
    // The "Zone.Identifier" stream browsers write (NTFS; other file systems keep no streams).
    bool markOrigin(std::string_view path, std::string_view address) override;
};

}  // namespace ovelin::platform
