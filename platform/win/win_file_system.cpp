#include "platform/win/win_file_system.h"

// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <atomic>
#include <utility>

#include "platform/win/wide_text.h"

namespace ovelin::platform {

using win::FilePath;

namespace {

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

std::optional<WIN32_FILE_ATTRIBUTE_DATA> attributes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Puts the flushed new file `temporary` in the place of `target`. An existing file is replaced
// with ReplaceFileW, which keeps the replaced file's security descriptor (and attributes), so that
// rights given to it stay; a new file keeps what the folder handed down when it was created.
bool putInPlace(const std::wstring& temporary, const std::wstring& target) {
    constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!attributes(target)) return ::MoveFileExW(temporary.c_str(), target.c_str(), kMove) != 0;
    // A file held open without leave to delete it (a running program's executable) cannot be
    // replaced: say so before ReplaceFileW, which may leave its own backup file behind when it fails.
    {
        const Handle probe{::CreateFileW(target.c_str(), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (probe.h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) return false;
    }
    if (::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr)) return true;
    switch (::GetLastError()) {
        // Gone meanwhile, or taken away but the new file not yet named: the new file takes the name.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
            return ::MoveFileExW(temporary.c_str(), target.c_str(), kMove) != 0;
        // The old file stays whole (held by a running program, say): the write fails.
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view path) {
    const std::wstring p = FilePath(path);
    if (p.empty()) return std::nullopt;
    Handle file{::CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return std::nullopt;
    if (::GetFileType(file.h) != FILE_TYPE_DISK) return std::nullopt;
    std::string bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.h, &size) && size.QuadPart > 0)
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (DWORD got = 0; ::ReadFile(file.h, buffer, sizeof buffer, &got, nullptr);) {
        if (got == 0) return bytes;
        bytes.append(buffer, got);
    }
    return std::nullopt;
}

// Windows has no mode bits: every kind of new file gets what its folder hands down (the user's
// profile gives the user's own rights), so `access` changes nothing here.
bool WriteWholeFile(std::string_view path, std::string_view bytes, NewFileAccess) {
    const std::wstring target = FilePath(path);
    if (target.empty()) return false;
    if (const auto existing = attributes(target);
        existing && (existing->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    static std::atomic<unsigned long> calls{0};
    std::wstring temporary;
    Handle file;
    // CREATE_NEW: a name taken (left by a crashed writer of the same process id) is never reused.
    for (int attempt = 0; file.h == INVALID_HANDLE_VALUE && attempt < 64; ++attempt) {
        temporary = FilePath(TemporaryNameBeside(path, ::GetCurrentProcessId(), calls++));
        file.h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file.h == INVALID_HANDLE_VALUE) return false;
    // On the disk before it takes the name: a crash must not leave an empty or partial file.
    const bool written = writeAll(file.h, bytes) && ::FlushFileBuffers(file.h);
    ::CloseHandle(std::exchange(file.h, INVALID_HANDLE_VALUE));
    if (written && putInPlace(temporary, target)) return true;
    ::DeleteFileW(temporary.c_str());
    return false;
}

bool WinFileSystem::isDirectory(std::string_view path) const {
    const auto data = attributes(FilePath(path));
    return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WinFileSystem::createDirectory(std::string_view path) {
    const std::wstring p = FilePath(path);
    return !p.empty() && ::CreateDirectoryW(p.c_str(), nullptr) != 0;
}

std::optional<std::uint64_t> WinFileSystem::fileSize(std::string_view path) const {
    const auto data = attributes(FilePath(path));
    if (!data || (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    return (static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
}

bool WinFileSystem::removeFile(std::string_view path) {
    const std::wstring p = FilePath(path);
    return !p.empty() && ::DeleteFileW(p.c_str()) != 0;
}

bool WinFileSystem::exists(std::string_view path) const {
    const std::wstring p = FilePath(path);
    return !p.empty() && ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WinFileSystem::createNewFile(std::string_view path) {
    const std::wstring p = FilePath(path);
    if (p.empty()) return false;
    // CREATE_NEW: never opens (or truncates) a file that is already there.
    Handle file{
        ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    return file.h != INVALID_HANDLE_VALUE;
}

std::optional<std::string> WinFileSystem::readFile(std::string_view path) const {
    return ReadWholeFile(path);
}

bool WinFileSystem::writeFile(std::string_view path, std::string_view bytes, NewFileAccess access) {
    return WriteWholeFile(path, bytes, access);
}

bool WinFileSystem::replaceFile(std::string_view from, std::string_view to) {
    const std::wstring source = FilePath(from);
    const std::wstring target = FilePath(to);
    const auto info = attributes(source);
    if (target.empty() || !info) return false;
    const bool folder = (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto existing = attributes(target);
    if (existing && (folder || (existing->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) return false;
    // MOVEFILE_REPLACE_EXISTING is refused for a folder; nothing is at `to` then anyway.
    return ::MoveFileExW(source.c_str(), target.c_str(),
                         folder ? 0 : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool WinFileSystem::appendFile(std::string_view path, std::string_view bytes) {
    const std::wstring target = FilePath(path);
    if (target.empty()) return false;
    Handle file{::CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return false;
    return writeAll(file.h, bytes);
}

FileLock WinFileSystem::lockFile(std::string_view path, std::chrono::milliseconds wait) {
    return FileLock::lock(path, wait);
}

std::string WinFileSystem::qualify(std::string_view path) const {
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    const std::wstring wide = win::Widen(path);
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    return win::Narrow(std::wstring_view(buffer, length));
}

bool WinFileSystem::markOrigin(std::string_view path, std::string_view address) {
    const std::wstring file = FilePath(path);
    if (file.empty() || OriginAddress(address).empty()) return false;
    // Only where the volume keeps named streams (NTFS, ReFS): elsewhere the name would either be
    // refused or, on a file system that takes ':' in names, make a stray file beside the download.
    wchar_t root[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (!::GetVolumePathNameW(file.c_str(), root, MAX_PATH) ||
        !::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
        (flags & FILE_NAMED_STREAMS) == 0)
        return false;
    const std::string text = ZoneIdentifierText(address);
    HANDLE stream = ::CreateFileW((file + L":Zone.Identifier").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    ::CloseHandle(stream);
    return ok;
}

std::string WinFileSystem::userDownloadFolder() const {
    wchar_t* folder = nullptr;
    std::string result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &folder)) &&
        folder != nullptr)
        result = win::Narrow(folder);
    ::CoTaskMemFree(folder);
    while (result.size() > 3 && (result.back() == '\\' || result.back() == '/')) result.pop_back();
    return result;
}

}  // namespace ovelin::platform
