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
    // Asks a running check to end and returns at once. Its `finished` follows, from the event loop,
    // once the check has let go of the file: with Status::Stopped, or the result when it had
    // already finished. Nothing when no check runs.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace ovelin::download
