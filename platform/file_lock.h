#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace ovelin::platform {

// An exclusive lock that the processes of the program take on a lock file they agree on (a state
// file's name + ".lock"; the caller chooses the name): one holder at a time, in this process or
// in another. The system lets go of it when its holder ends, a crash included (flock on Linux,
// LockFileEx on Windows), so a lock file left behind by a killed process is simply taken over.
// The lock file is created when missing (private to the user) and never removed: removing it
// would let two processes each hold the lock of a different file of the same name. A lock file
// that cannot serve (a folder, a symbolic link, a file that cannot be opened for writing) is
// refused and left as it is.
class FileLock {
  public:
    enum class Status {
        Held,      // this object holds the lock until release() or its end
        Busy,      // another holder kept it for the whole wait
        Refused,   // the lock file cannot serve; error() says why
        Released,  // it was held and has been let go (or handed to another object)
    };

    // Takes the lock at once, or reports Busy.
    static FileLock tryLock(std::string_view path);
    // Takes the lock, waiting up to `wait` for another holder to let go.
    static FileLock lock(std::string_view path, std::chrono::milliseconds wait);

    // A lock kept by other means (the fake file system): `release` runs once, when it is let go.
    FileLock(Status status, std::string path, std::string error = {}, std::function<void()> release = {});
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    Status status() const { return m_status; }
    bool held() const { return m_status == Status::Held; }
    const std::string& path() const { return m_path; }
    // Why the lock was not taken, naming the lock file ("/x/history.jsonl.lock: a folder, not a
    // lock file"); empty while it is held.
    const std::string& error() const { return m_error; }

    // Lets go of the lock (nothing when it is not held).
    void release();

  private:
    // One try on the opened lock file: true when it holds the lock now, false when another holder
    // has it; the reason when locking failed.
    using Attempt = std::function<std::variant<bool, std::string>()>;
    // Tries until the lock is held or `wait` has passed, pausing 1 ms, then twice as long each
    // time up to 50 ms: neither system call waits for a limited time. The holders here keep the
    // lock for the few milliseconds of one small file change. `close` closes the lock file, at
    // once unless the lock is held.
    static FileLock retry(std::string path, std::chrono::milliseconds wait, const Attempt& attempt,
                          std::function<void()> close);
    static FileLock refused(std::string path, std::string_view why);

    Status m_status;
    std::string m_path;
    std::string m_error;
    std::function<void()> m_release;
};

}  // namespace ovelin::platform
