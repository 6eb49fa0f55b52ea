/*
 * Checks how a catalogue checksum value is read. ParseChecksumValue accepts only hexadecimal
 * digits of the exact length of the named algorithm and returns them in lower case. ChooseChecksum
 * takes the SHA-256 value when it parses, falls back to the MD5 one, and gives nothing when
 * neither parses.
 */
#include "catalogue/expected_checksum.h"

#include <gtest/gtest.h>

namespace ovelin::catalogue {
namespace {

using platform::DigestAlgorithm;

// What a catalogue author may write: only hex of the exact length counts, in either case.
TEST(ChecksumValue, OnlyHexOfTheRightLengthIsAChecksum) {
    // SHA-256 needs 64 digits and MD5 needs 32, so a value of the wrong length is refused even
    // when every character is hex.
    const std::string sha(64, 'a');
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const struct {
        const char* name;
        std::string value;
        DigestAlgorithm algorithm;
        std::optional<std::string> parsed;
    } cases[] = {
        {"SHA-256", sha, DigestAlgorithm::Sha256, sha},
        {"MD5 in upper case", "900150983CD24FB0D6963F7D28E17F72", DigestAlgorithm::Md5, md5},
        {"mixed case", "900150983cD24fB0d6963f7d28e17F72", DigestAlgorithm::Md5, md5},
        {"MD5 given as SHA-256", md5, DigestAlgorithm::Sha256, std::nullopt},
        {"SHA-256 given as MD5", sha, DigestAlgorithm::Md5, std::nullopt},
        {"one digit short", sha.substr(1), DigestAlgorithm::Sha256, std::nullopt},
        {"one digit more", sha + "a", DigestAlgorithm::Sha256, std::nullopt},
        {"a blank inside", md5.substr(0, 16) + " " + md5.substr(17), DigestAlgorithm::Md5, std::nullopt},
        {"a blank around", " " + md5.substr(1), DigestAlgorithm::Md5, std::nullopt},
        {"not hex", std::string(31, 'a') + "g", DigestAlgorithm::Md5, std::nullopt},
        {"a NUL inside", md5.substr(0, 10) + std::string(1, '\0') + md5.substr(11), DigestAlgorithm::Md5,
         std::nullopt},
        {"a 0x prefix", "0x" + md5.substr(2), DigestAlgorithm::Md5, std::nullopt},
        {"a full-width digit", md5.substr(0, 29) + "\xEF\xBC\x90", DigestAlgorithm::Md5, std::nullopt},
        {"empty", "", DigestAlgorithm::Sha256, std::nullopt},
    };
    // The blank, NUL, 0x and full-width cases each keep the byte count at exactly 32. So each is
    // refused only because one of its characters is not an ASCII hex digit, not because of its
    // length.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseChecksumValue(c.value, c.algorithm), c.parsed) << c.name;
    }
}

TEST(ChecksumValue, Sha256WinsAndAMalformedValueCountsAsAbsent) {
    const std::string sha(64, 'b');
    const std::string md5(32, 'c');
    EXPECT_EQ(ChooseChecksum(sha, md5), (ExpectedChecksum{DigestAlgorithm::Sha256, sha}));
    EXPECT_EQ(ChooseChecksum("", md5), (ExpectedChecksum{DigestAlgorithm::Md5, md5}));
    EXPECT_EQ(ChooseChecksum("not a sum", md5), (ExpectedChecksum{DigestAlgorithm::Md5, md5}));
    EXPECT_EQ(ChooseChecksum(sha, "zz"), (ExpectedChecksum{DigestAlgorithm::Sha256, sha}));
    EXPECT_EQ(ChooseChecksum("", ""), std::nullopt);
    // The swapped values fail both length checks: 32 digits under the SHA-256 key and 64 under the
    // MD5 key.
    EXPECT_EQ(ChooseChecksum(md5, sha), std::nullopt);  // each in the other's key
}

}  // namespace
}  // namespace ovelin::catalogue
