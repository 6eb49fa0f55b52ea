#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_digest.h"

namespace ovelin::catalogue {

// A checksum a catalogue gives for the file of one address.
struct ExpectedChecksum {
    platform::DigestAlgorithm algorithm = platform::DigestAlgorithm::Sha256;
    std::string hex;  // lower case

    bool operator==(const ExpectedChecksum&) const = default;
};

// A catalogue value as a checksum: exactly 64 (SHA-256) or 32 (MD5) hexadecimal digits, either
// letter case, nothing else (no blank, no NUL). Nothing for any other value.
std::optional<std::string> ParseChecksumValue(std::string_view value, platform::DigestAlgorithm algorithm);

// The checksum to verify from an entry's two values: SHA-256 when it is well-formed, else MD5
// when that is; a malformed value counts as absent.
std::optional<ExpectedChecksum> ChooseChecksum(std::string_view sha256, std::string_view md5);

}  // namespace ovelin::catalogue
