/*
 * Hashes one regular file with SHA-256 or MD5 into lowercase hex, or reports why not. It opens the
 * path without following a final symbolic link and rejects anything but a regular file. It reads 1
 * MiB blocks, passing the running and starting byte counts to an optional callback that can stop
 * the work. A file whose size changed during the read fails as Changed rather than giving a
 * digest.
 */
#include "platform/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace ovelin::platform {
namespace {

// Large reads keep the hashing, not the system calls, the cost; 1 MiB stays in the cache.
constexpr std::size_t kReadSize = 1 << 20;

// Closes the descriptor on every return path, so each early failure below releases it.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A result with only a status and, for a nonzero errno, that error's text.
FileDigest failure(FileDigest::Status status, int error = 0) {
    FileDigest digest;
    digest.status = status;
    if (error != 0) digest.error = std::strerror(error);
    return digest;
}

}  // namespace

FileDigest DigestFile(const std::string& path, DigestAlgorithm algorithm, const DigestProgress& progress) {
    // O_NOFOLLOW: a link planted at the target is never followed out of the download folder;
    // O_NONBLOCK: a pipe planted there cannot block the open.
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return failure(FileDigest::Status::Missing);
        // With O_NOFOLLOW, a symbolic link as the last path part fails with ELOOP.
        if (errno == ELOOP) return failure(FileDigest::Status::NotAFile);
        return failure(FileDigest::Status::Unreadable, errno);
    }
    struct stat before {};
    if (::fstat(file.fd, &before) != 0) return failure(FileDigest::Status::Unreadable, errno);
    // A folder, device or FIFO that was opened is refused here.
    if (!S_ISREG(before.st_mode)) return failure(FileDigest::Status::NotAFile);
    const int flags = ::fcntl(file.fd, F_GETFL);
    // Blocking reads come back now that the file is known to be regular. If F_GETFL fails, the
    // flag simply stays set.
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    // Any algorithm other than Sha256 gets MD5.
    const EVP_MD* method = algorithm == DigestAlgorithm::Sha256 ? EVP_sha256() : EVP_md5();
    if (!context || EVP_DigestInit_ex(context.get(), method, nullptr) != 1) {
        return failure(FileDigest::Status::Unreadable, ENOMEM);
    }
    const auto total = static_cast<std::uint64_t>(before.st_size);
    std::vector<unsigned char> buffer(kReadSize);
    std::uint64_t done = 0;
    while (true) {
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        if (got < 0) {
            // An interrupted read is retried; it is not a failure.
            if (errno == EINTR) continue;
            return failure(FileDigest::Status::Unreadable, errno);
        }
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
        // A callback returning false ends the digest as Stopped. For a 3 MiB file it sees (1 MiB,
        // 3 MiB), (2 MiB, 3 MiB), (3 MiB, 3 MiB).
        if (progress && !progress(done, total)) return failure(FileDigest::Status::Stopped);
    }
    struct stat after {};
    if (::fstat(file.fd, &after) != 0) return failure(FileDigest::Status::Unreadable, errno);
    // The file grew or shrank while it was read. `size` keeps the count actually hashed.
    if (done != total || static_cast<std::uint64_t>(after.st_size) != total) {
        FileDigest changed = failure(FileDigest::Status::Changed);
        changed.size = done;
        return changed;
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1) {
        return failure(FileDigest::Status::Unreadable, ENOMEM);
    }
    static constexpr char digits[] = "0123456789abcdef";
    FileDigest digest;
    digest.status = FileDigest::Status::Ok;
    digest.size = done;
    // Each byte becomes two digits, high nibble first: 0x3c gives "3c", so SHA-256 yields 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        digest.hex += digits[value[i] >> 4];
        digest.hex += digits[value[i] & 0x0F];
    }
    return digest;
}

}  // namespace ovelin::platform
