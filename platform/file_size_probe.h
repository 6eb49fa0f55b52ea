#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace ovelin::platform {

// What a server says about the file behind an address, from the same answer: its size and the
// validators that tell one release of it from another (empty when the server sent none).
struct ServedFile {
    std::optional<std::uint64_t> size;
    std::string etag;          // the ETag header as sent, quotes included
    std::string lastModified;  // the Last-Modified header as sent
};

// Learns how large the file behind a download address is, before anything is downloaded.
class FileSizeProbe {
  public:
    virtual ~FileSizeProbe() = default;

    // The size the server states for `url`, asked with a GET of its first byte only
    // ("Range: bytes=0-0"): the total of Content-Range in a 206 answer, or the Content-Length of a
    // 200 answer from a server that ignores ranges. Nothing when the server states no usable size
    // (an error status, no length, a value that is not a number or does not fit 63 bits), cannot
    // be reached in time, or `stop` was requested. Blocks up to its time limits; never throws.
    // The ETag and Last-Modified come from the same final answer (a 206 or 200), else empty.
    virtual ServedFile servedFile(const std::string& url, std::stop_token stop = {}) = 0;

    std::optional<std::uint64_t> fileSize(const std::string& url, std::stop_token stop = {}) {
        return servedFile(url, std::move(stop)).size;
    }
};

}  // namespace ovelin::platform
