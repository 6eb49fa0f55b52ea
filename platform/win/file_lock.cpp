#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win/wide_text.h"

namespace ovelin::platform {

namespace {

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

std::string notPlainReason(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? "a symbolic link, not a lock file"
                                                            : "a folder, not a lock file";
}

// The lock file opened for writing (created when missing; a new file gets what the folder hands
// down, in the user's profile the user's own rights), or why not. FILE_FLAG_OPEN_REPARSE_POINT: a
// link is opened itself and then refused, never followed to a file elsewhere.
HANDLE openLockFile(const std::string& path, std::string& why) {
    const std::wstring wide = win::FilePath(path);
    if (wide.empty()) {
        why = "not a file name";
        return INVALID_HANDLE_VALUE;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0) {
        why = notPlainReason(attributes);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = "cannot be opened for writing: " + win::ErrorText(::GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & kNotPlain) != 0 ||
        ::GetFileType(file) != FILE_TYPE_DISK) {
        why = (info.dwFileAttributes & kNotPlain) != 0 ? notPlainReason(info.dwFileAttributes)
                                                       : "not a plain file, not a lock file";
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The whole file's range: every holder locks the same bytes.
bool lockWhole(HANDLE file, DWORD flags) {
    OVERLAPPED at{};
    return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

}  // namespace

FileLock FileLock::lock(std::string_view path, std::chrono::milliseconds wait) {
    std::string name(path);
    std::string why;
    HANDLE file = openLockFile(name, why);
    if (file == INVALID_HANDLE_VALUE) return refused(std::move(name), why);
    return retry(
        std::move(name), wait,
        [file]() -> std::variant<bool, std::string> {
            if (lockWhole(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) return true;
            const DWORD error = ::GetLastError();
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
            return "cannot be locked: " + win::ErrorText(error);
        },
        // Let go at once rather than whenever the system gets to a closed handle's locks.
        [file] {
            OVERLAPPED at{};
            ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &at);
            ::CloseHandle(file);
        });
}

}  // namespace ovelin::platform
