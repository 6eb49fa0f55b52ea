#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ovelin::download {

// What opening a remembered-state file (the download history, the unfinished jobs) found.
struct StateFileProblem {
    // True when the file could not be read completely (damaged, cut off, written by a newer
    // version, unreadable) or cannot be written: the caller says so once.
    bool unreadable = false;
    // Where the file was kept aside (renamed beside itself); empty when it was not moved.
    std::string keptAside;

    explicit operator bool() const { return unreadable; }
};

// Small file helpers shared by the history and the unfinished-jobs list. They act on the one
// file named and never on anything else in its folder.
class StateFile {
  public:
    // Writes `bytes` beside `path` and renames the new file over it, so that a crash leaves the
    // old or the new contents, never half of them.
    static bool replace(platform::FileSystem& fs, const std::string& path, std::string_view bytes);

    // Creates the folder that holds `path` (with its parents); false when it cannot exist.
    static bool createFolderOf(platform::FileSystem& fs, const std::string& path);

    // For a file that cannot be used as it is (damaged, unreadable or not writable): keeps it
    // aside as it is and starts a new one holding `text` (what could be read of the old one).
    // `writable` tells whether the new file could be written.
    static StateFileProblem startAnew(platform::FileSystem& fs, const std::string& path,
                                      std::string_view text, bool& writable);

  private:
    // Renames `path` to the first free name of "PATH.bad", "PATH.bad-2", ... and returns it;
    // empty when the file could not be moved.
    static std::string keepAside(platform::FileSystem& fs, const std::string& path);
};

}  // namespace ovelin::download
