#include "platform/file_digest.h"

// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <vector>

#include "platform/win/wide_text.h"

namespace ovelin::platform {
namespace {

// Large reads keep the hashing, not the system calls, the cost; 1 MiB stays in the cache.
constexpr DWORD kReadSize = 1 << 20;

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

struct Algorithm {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~Algorithm() {
        if (h != nullptr) ::BCryptCloseAlgorithmProvider(h, 0);
    }
};

struct Hash {
    BCRYPT_HASH_HANDLE h = nullptr;
    ~Hash() {
        if (h != nullptr) ::BCryptDestroyHash(h);
    }
};

FileDigest failure(FileDigest::Status status, DWORD error = 0) {
    FileDigest digest;
    digest.status = status;
    if (error != 0) digest.error = win::ErrorText(error);
    return digest;
}

std::uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

}  // namespace

FileDigest DigestFile(const std::string& path, DigestAlgorithm algorithm, const DigestProgress& progress) {
    const std::wstring wide = win::FilePath(path);
    if (wide.empty()) return failure(FileDigest::Status::Missing);
    // FILE_FLAG_OPEN_REPARSE_POINT: a link planted at the target is opened as itself (and then
    // refused), never followed out of the download folder.
    FileHandle file;
    file.h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return failure(FileDigest::Status::Missing);
        }
        // A folder cannot be opened this way; it is no file to hash.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return failure(FileDigest::Status::NotAFile);
        return failure(FileDigest::Status::Unreadable, error);
    }
    BY_HANDLE_FILE_INFORMATION before{};
    if (::GetFileType(file.h) != FILE_TYPE_DISK) return failure(FileDigest::Status::NotAFile);
    if (!::GetFileInformationByHandle(file.h, &before))
        return failure(FileDigest::Status::Unreadable, ::GetLastError());
    if ((before.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return failure(FileDigest::Status::NotAFile);

    Algorithm provider;
    Hash hash;
    const wchar_t* name =
        algorithm == DigestAlgorithm::Sha256 ? BCRYPT_SHA256_ALGORITHM : BCRYPT_MD5_ALGORITHM;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&provider.h, name, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(provider.h, &hash.h, nullptr, 0, nullptr, 0, 0)))
        return failure(FileDigest::Status::Unreadable, ERROR_NOT_ENOUGH_MEMORY);

    const std::uint64_t total = sizeOf(before);
    std::vector<unsigned char> buffer(kReadSize);
    std::uint64_t done = 0;
    while (true) {
        DWORD got = 0;
        if (!::ReadFile(file.h, buffer.data(), kReadSize, &got, nullptr))
            return failure(FileDigest::Status::Unreadable, ::GetLastError());
        if (got == 0) break;
        if (!BCRYPT_SUCCESS(::BCryptHashData(hash.h, buffer.data(), got, 0)))
            return failure(FileDigest::Status::Unreadable, ERROR_NOT_ENOUGH_MEMORY);
        done += got;
        if (progress && !progress(done, total)) return failure(FileDigest::Status::Stopped);
    }
    BY_HANDLE_FILE_INFORMATION after{};
    if (!::GetFileInformationByHandle(file.h, &after))
        return failure(FileDigest::Status::Unreadable, ::GetLastError());
    if (done != total || sizeOf(after) != total) {
        FileDigest changed = failure(FileDigest::Status::Changed);
        changed.size = done;
        return changed;
    }
    unsigned char value[32];
    const ULONG length = algorithm == DigestAlgorithm::Sha256 ? 32 : 16;
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(hash.h, value, length, 0)))
        return failure(FileDigest::Status::Unreadable, ERROR_NOT_ENOUGH_MEMORY);
    static constexpr char digits[] = "0123456789abcdef";
    FileDigest digest;
    digest.status = FileDigest::Status::Ok;
    digest.size = done;
    for (ULONG i = 0; i < length; ++i) {
        digest.hex += digits[value[i] >> 4];
        digest.hex += digits[value[i] & 0x0F];
    }
    return digest;
}

}  // namespace ovelin::platform
