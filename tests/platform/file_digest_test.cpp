#include "platform/file_digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/coreutils_digest.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(FileDigest, KnownValuesAndFilesOfManyReads) {
    testing::TempDir dir;
    const std::string small = dir.file("abc");
    writeBytes(small, "abc");
    EXPECT_EQ(DigestFile(small, DigestAlgorithm::Sha256, {}).hex,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestFile(small, DigestAlgorithm::Md5, {}).hex, "900150983cd24fb0d6963f7d28e17f72");
    const std::string empty = dir.file("empty");
    writeBytes(empty, "");
    EXPECT_EQ(DigestFile(empty, DigestAlgorithm::Md5, {}).hex, "d41d8cd98f00b204e9800998ecf8427e");

    // Several reads, the last one short.
    std::string bytes(3 * 1024 * 1024 + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string large = dir.file("large");
    writeBytes(large, bytes);
    std::uint64_t lastDone = 0;
    int calls = 0;
    const FileDigest sha =
        DigestFile(large, DigestAlgorithm::Sha256, [&](std::uint64_t done, std::uint64_t total) {
            EXPECT_GT(done, lastDone);
            EXPECT_EQ(total, bytes.size());
            lastDone = done;
            ++calls;
            return true;
        });
    EXPECT_EQ(sha.status, FileDigest::Status::Ok);
    EXPECT_EQ(sha.size, bytes.size());
    EXPECT_EQ(lastDone, bytes.size());
    EXPECT_GE(calls, 4);
    EXPECT_EQ(sha.hex, testing::CoreutilsDigest("sha256sum", large));
    EXPECT_EQ(DigestFile(large, DigestAlgorithm::Md5, {}).hex, testing::CoreutilsDigest("md5sum", large));
}

// What may be found at a download's place instead of the finished file: each a status of its own,
// nothing read through a link or blocked on a pipe.
TEST(FileDigest, WhatIsNotAReadableFileIsToldApart) {
    testing::TempDir dir;
    const std::string outside = dir.file("outside");
    writeBytes(outside, "secret");
    fs::create_symlink(outside, dir.file("link"));
    fs::create_directory(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);

    EXPECT_EQ(DigestFile(dir.file("missing"), DigestAlgorithm::Sha256, {}).status,
              FileDigest::Status::Missing);
    EXPECT_EQ(DigestFile(dir.file("outside/x"), DigestAlgorithm::Sha256, {}).status,
              FileDigest::Status::Missing);
    EXPECT_EQ(DigestFile(dir.file("link"), DigestAlgorithm::Sha256, {}).status, FileDigest::Status::NotAFile);
    EXPECT_EQ(DigestFile(dir.file("folder"), DigestAlgorithm::Sha256, {}).status,
              FileDigest::Status::NotAFile);
    EXPECT_EQ(DigestFile(dir.file("pipe"), DigestAlgorithm::Sha256, {}).status, FileDigest::Status::NotAFile);
    if (::geteuid() != 0) {
        const std::string locked = dir.file("locked");
        writeBytes(locked, "x");
        ::chmod(locked.c_str(), 0);
        const FileDigest digest = DigestFile(locked, DigestAlgorithm::Sha256, {});
        EXPECT_EQ(digest.status, FileDigest::Status::Unreadable);
        EXPECT_FALSE(digest.error.empty());
    }
}

// A file cut short or grown while it is read is never reported with a digest.
TEST(FileDigest, AFileChangedWhileReadIsReportedSo) {
    testing::TempDir dir;
    const std::string path = dir.file("image.iso");
    for (const bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "truncated" : "appended to");
        writeBytes(path, std::string(5 * 1024 * 1024, 'x'));
        bool changed = false;
        const FileDigest digest =
            DigestFile(path, DigestAlgorithm::Sha256, [&](std::uint64_t, std::uint64_t) {
                if (!changed) {
                    fs::resize_file(path, shrink ? 2 * 1024 * 1024 : 6 * 1024 * 1024);
                    changed = true;
                }
                return true;
            });
        EXPECT_EQ(digest.status, FileDigest::Status::Changed);
        EXPECT_TRUE(digest.hex.empty());
    }
    const FileDigest stopped =
        DigestFile(path, DigestAlgorithm::Md5, [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_EQ(stopped.status, FileDigest::Status::Stopped);
}

}  // namespace
}  // namespace ovelin::platform
