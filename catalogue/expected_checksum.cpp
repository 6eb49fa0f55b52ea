/*
 * Turns a catalogue's SHA-256 and MD5 values into the one checksum to verify, as lower-case hex.
 * ChooseChecksum tries SHA-256 first and falls back to MD5, each checked through
 * ParseChecksumValue.
 */
#include "catalogue/expected_checksum.h"

#include "platform/ascii_case.h"

namespace ovelin::catalogue {

std::optional<std::string> ParseChecksumValue(std::string_view value, platform::DigestAlgorithm algorithm) {
    // Any algorithm other than Sha256 expects MD5's 32 digits. The length is checked before any
    // character, so an empty value fails at once.
    const std::size_t digits = algorithm == platform::DigestAlgorithm::Sha256 ? 64 : 32;
    if (value.size() != digits) {
        return std::nullopt;
    }
    std::string hex;
    for (const char c : value) {
        const char lower = platform::AsciiLower(c);
        if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) {
            return std::nullopt;
        }
        hex += lower;
    }
    return hex;
}

std::optional<ExpectedChecksum> ChooseChecksum(std::string_view sha256, std::string_view md5) {
    if (auto hex = ParseChecksumValue(sha256, platform::DigestAlgorithm::Sha256)) {
        return ExpectedChecksum{platform::DigestAlgorithm::Sha256, std::move(*hex)};
    }
    if (auto hex = ParseChecksumValue(md5, platform::DigestAlgorithm::Md5)) {
        return ExpectedChecksum{platform::DigestAlgorithm::Md5, std::move(*hex)};
    }
    return std::nullopt;
}

}  // namespace ovelin::catalogue
