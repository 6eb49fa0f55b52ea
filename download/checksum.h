#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_digest.h"

namespace ovelin::download {

// A checksum a catalogue gives for the file of one address.
struct ExpectedChecksum {
    platform::DigestAlgorithm algorithm = platform::DigestAlgorithm::Sha256;
    std::string hex;  // lower case

    bool operator==(const ExpectedChecksum&) const = default;
};

// The catalogue's checksum keys for the file of "SoftUrl"; the other addresses' keys carry the
// same prefix as their address key ("x64SHA256" goes with "x64SoftUrl").
inline constexpr std::string_view kSha256Key = "SHA256";
inline constexpr std::string_view kMd5Key = "MD5";

// A catalogue value as a checksum: exactly 64 (SHA-256) or 32 (MD5) hexadecimal digits, either
// letter case, nothing else (no blank, no NUL). Nothing for any other value.
std::optional<std::string> ParseChecksumValue(std::string_view value, platform::DigestAlgorithm algorithm);

// The checksum to verify from an entry's two values: SHA-256 when it is well-formed, else MD5
// when that is; a malformed value counts as absent.
std::optional<ExpectedChecksum> ChooseChecksum(std::string_view sha256, std::string_view md5);

// The checksum phase as the progress monitor reads it: aria2's readout of a check, so the
// download page shows "正在校验:", "校验进度:", "已经校验:" and the bar follows the check.
std::string ChecksumReadout(std::uint64_t done, std::uint64_t total);

// A size the way aria2 prints it ("4.5GiB", "512.0KiB", "100B").
std::string Aria2Size(std::uint64_t bytes);

}  // namespace ovelin::download
