#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ovelin::platform {

enum class DigestAlgorithm { Sha256, Md5 };

// The outcome of hashing one file.
struct FileDigest {
    enum class Status {
        Ok,          // `hex` holds the digest
        Missing,     // there is no such file
        NotAFile,    // a folder, a symbolic link, a device or a pipe: never read
        Unreadable,  // it could not be opened or read; `error` says why
        Changed,     // it changed size while it was read (truncated, appended to)
        Stopped,     // the progress callback asked to stop
    };
    Status status = Status::Unreadable;
    std::string hex;         // lower-case hexadecimal digest when Ok
    std::uint64_t size = 0;  // bytes hashed
    std::string error;       // the system's reason when Unreadable
};

// Called after every read with the bytes hashed so far and the file's size; false stops.
using DigestProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Hashes a regular file, streaming it in large reads (blocking: run it on a worker thread).
FileDigest DigestFile(const std::string& path, DigestAlgorithm algorithm, const DigestProgress& progress);

}  // namespace ovelin::platform
