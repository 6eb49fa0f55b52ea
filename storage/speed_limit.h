#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::storage {

// The download speed limit in bytes a second; 0: no limit. The highest limit is 1 GiB/s, far above
// any line a home or office has, and well inside what aria2 takes.
inline constexpr std::int64_t kMostSpeedLimit = std::int64_t{1} << 30;

inline constexpr std::string_view kSpeedLimitValues =
    "0 (no limit) to 1024M bytes a second, as bytes or with K or M (KiB, MiB), e.g. 500K or 2M";

// "0", "65536", "500K", "2M", "1.5M", "2MiB", "500 KiB/s" (K and M are powers of 1024, as aria2 reads
// them); nothing when the text is no such limit or is above kMostSpeedLimit.
std::optional<std::int64_t> ParseSpeedLimit(std::string_view text);

// The shortest exact text for a limit: "0", "2M", "500K" or the bytes ("1500").
std::string FormatSpeedLimit(std::int64_t bytesPerSecond);

}  // namespace ovelin::storage
