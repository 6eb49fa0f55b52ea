#pragma once

#include <chrono>
#include <functional>
#include <optional>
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
    // Why its lock could not be taken (the lock file is a folder, say); empty otherwise.
    std::string lockError;

    explicit operator bool() const { return unreadable; }
};

// A file of remembered state that several running copies of the program (a window and a command,
// two windows) share. Every change is made under the file's lock, the lock file PATH + ".lock"
// beside it: the file is read again, the one record is changed in what it holds now, and the
// result is written in one step (platform::FileSystem::writeFile), so that no copy drops what
// another one wrote. The file is private to the user. Nothing else in its folder is ever touched.
class StateFile {
  public:
    // What the owner made of the file's bytes when it was opened.
    enum class Reading {
        Whole,           // every record was read
        WholeToRewrite,  // every record was read, but the file must be written again in its form
        Damaged,         // not everything could be read (damaged, cut off, from a newer version)
    };
    // Reads the file's bytes into the owner's records.
    using Reader = std::function<Reading(std::string_view bytes)>;
    // The owner's records in the file's form.
    using Writer = std::function<std::string()>;
    // The file's new bytes, made from what it holds now; nothing leaves it as it is (no such
    // record, or what it holds now cannot be read whole and rewriting would drop the rest).
    using Edit = std::function<std::optional<std::string>(std::string_view bytes)>;

    // Another copy holds the lock for the few milliseconds of one change; a longer wait means
    // something is wrong with it, and this change is given up rather than the window held.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    StateFile(platform::FileSystem& fs, std::string path);

    // Reads the file (a missing one holds no records) under its lock and makes sure it can be
    // written. A file that cannot be used as it is (damaged, unreadable or not writable) is kept
    // aside as it is and a new one started with what could be read. Call once at start; the
    // result says whether the user must be told.
    StateFileProblem open(const Reader& read, const Writer& write);

    // Changes the file under its lock: `edit` gets its bytes as they are now (empty when it is
    // missing). False when open() found it unwritable, the lock could not be taken, the file could
    // not be read, `edit` left it as it is, or the write failed.
    bool change(const Edit& edit);
    // Adds the bytes at the end of the file under its lock, in one write.
    bool append(std::string_view bytes);

    const std::string& path() const { return m_path; }
    bool writable() const { return m_writable; }
    // Why the last change could not take the lock; empty when it could.
    const std::string& lockError() const { return m_lockError; }

  private:
    std::optional<std::string> readNow() const;
    bool replace(std::string_view bytes);
    platform::FileLock takeLock();
    // Creates the folder that holds the file (with its parents); false when it cannot exist.
    bool createFolder();
    // For a file that cannot be used as it is: keeps it aside as it is and starts a new one
    // holding `text` (what could be read of the old one).
    StateFileProblem startAnew(std::string_view text);
    // Renames the file to the first free name of "PATH.bad", "PATH.bad-2", ... and returns it;
    // empty when the file could not be moved.
    std::string keepAside();

    platform::FileSystem& m_fs;
    std::string m_path;
    bool m_writable = false;
    std::string m_lockError;
};

}  // namespace ovelin::download
