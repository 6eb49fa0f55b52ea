// Digests with CNG under Wine, against values computed beforehand with coreutils (sha256sum,
// md5sum) for the same bytes.
#include "platform/file_digest.h"

#include <gtest/gtest.h>

#include "platform/win/win_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

// 3 MiB + 17 bytes: several reads, the last one short.
std::string patternBytes() {
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // Byte i is (7i + i/251) & 0xFF, so the pattern does not repeat every 256 bytes; for i = 251
    // that is (1757 + 1) & 0xFF = 222.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(CngFileDigest, Sha256AndMd5AsCoreutilsGiveThem) {
    testing::TempDir dir;
    struct Case {
        std::string bytes;
        const char* sha256;
        const char* md5;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {patternBytes(), "8584f829d64341d188b979f0984ba5615cde6af240c53ff26b023037146d3afb",
         "3cacfeb0e5eae924bc5b00641499aca4"},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file("软件 😀.iso");  // a name outside code page 936 too
        ASSERT_TRUE(WinFileSystem().writeFile(file, c.bytes));
        // Progress starts from zero, so each call must report more bytes done than the call
        // before.
        std::uint64_t lastDone = 0;
        const FileDigest sha =
            DigestFile(file, DigestAlgorithm::Sha256, [&](std::uint64_t done, std::uint64_t total) {
                EXPECT_EQ(total, c.bytes.size());
                EXPECT_GT(done, lastDone);
                lastDone = done;
                return true;
            });
        EXPECT_EQ(sha.status, FileDigest::Status::Ok);
        EXPECT_EQ(sha.hex, c.sha256);
        EXPECT_EQ(sha.size, c.bytes.size());
        // An empty callback lets the MD5 digest run without progress reports.
        EXPECT_EQ(DigestFile(file, DigestAlgorithm::Md5, {}).hex, c.md5);
    }
}

TEST(CngFileDigest, WhatIsNotAFileToHash) {
    testing::TempDir dir;
    EXPECT_EQ(DigestFile(dir.file("missing.iso"), DigestAlgorithm::Sha256, {}).status,
              FileDigest::Status::Missing);
    // A missing folder in the path gives Missing, the same as a missing file.
    EXPECT_EQ(DigestFile(dir.file("no\\such\\folder.iso"), DigestAlgorithm::Sha256, {}).status,
              FileDigest::Status::Missing);
    EXPECT_EQ(DigestFile(dir.path(), DigestAlgorithm::Sha256, {}).status, FileDigest::Status::NotAFile);
    // NUL is a device name, not a regular file.
    EXPECT_EQ(DigestFile("NUL", DigestAlgorithm::Sha256, {}).status, FileDigest::Status::NotAFile);

    const std::string file = dir.file("big.iso");
    ASSERT_TRUE(WinFileSystem().writeFile(file, patternBytes()));
    const FileDigest stopped =
        DigestFile(file, DigestAlgorithm::Sha256, [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(stopped.status, FileDigest::Status::Stopped);
    EXPECT_TRUE(stopped.hex.empty());
}

}  // namespace
}  // namespace ovelin::platform
