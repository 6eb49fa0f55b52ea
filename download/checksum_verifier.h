#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_digest.h"

namespace ovelin::download {

// Checks a finished download's checksum away from the window thread: hashing a large image takes
// seconds, and the window must stay responsive meanwhile.
class ChecksumVerifier {
  public:
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    using Finished = std::function<void(const platform::FileDigest& digest)>;

    virtual ~ChecksumVerifier() = default;

    // Hashes `path` on a worker and returns at once. `progress` (now and then) and `finished`
    // (once) are called on the thread that called start(), never from inside start().
    virtual void start(const std::string& path, platform::DigestAlgorithm algorithm, Progress progress,
                       Finished finished) = 0;
    // Abandons a running check; its `finished` is not called.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace ovelin::download
