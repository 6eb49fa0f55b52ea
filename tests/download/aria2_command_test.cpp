#include "download/aria2_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::download {
namespace {

TEST(Aria2Arguments, EveryOptionIsItsOwnArgumentInAria2sOrder) {
    platform::LinuxFileSystem fs;
    const std::vector<std::string> expected = {"-o",
                                               "Win 10.iso",
                                               "https://example.org/a b.iso",
                                               "-s",
                                               "256",
                                               "-x",
                                               "16",
                                               "--file-allocation=prealloc",
                                               "--save-not-found=false",
                                               "--always-resume=false",
                                               "--auto-save-interval=10",
                                               "--auto-file-renaming=false",
                                               "--allow-overwrite=true",
                                               "--no-file-allocation-limit=100M",
                                               "--follow-torrent=false",
                                               "--follow-metalink=false",
                                               "-c",
                                               "--dir=/mnt/my data/OSDownload/"};
    EXPECT_EQ(
        BuildAria2Arguments("/mnt/my data/OSDownload/Win 10.iso", "https://example.org/a b.iso", "", fs),
        expected);
}

TEST(Aria2Arguments, ChecksumOptionOnlyForANonBlankSum) {
    platform::LinuxFileSystem fs;
    const auto withSum = BuildAria2Arguments("/d/x.bin", "http://h/x", " abc", fs);
    ASSERT_EQ(withSum.size(), 19u);
    EXPECT_EQ(withSum[16], "--checksum=md5= abc");  // untrimmed
    EXPECT_EQ(withSum[17], "-c");
    EXPECT_EQ(BuildAria2Arguments("/d/x.bin", "http://h/x", "  \xE3\x80\x80", fs).size(), 18u);
}

TEST(Aria2Arguments, NeverSwitchesCertificateChecksOff) {
    platform::LinuxFileSystem fs;
    for (const std::string& arg : BuildAria2Arguments("/d/x.bin", "https://h/x", "ff", fs)) {
        EXPECT_EQ(arg.find("check-certificate"), std::string::npos) << arg;
    }
}

TEST(Aria2Arguments, OutputNameDropsQuotesAndDirectoryKeepsItsSeparator) {
    platform::LinuxFileSystem fs;
    EXPECT_EQ(OutputFileName("/d/\"q\"uoted.iso", '/'), "quoted.iso");
    EXPECT_EQ(OutputFileName("/d/sub/", '/'), "");
    EXPECT_EQ(OutputDirectory("/d/sub/x.iso", fs), "/d/sub/");
    EXPECT_EQ(OutputDirectory("/x.iso", fs), "/");
}

struct AddressCase {
    const char* url;
    bool accepted;
};

TEST(DownloadableAddress, OnlySchemesAria2Downloads) {
    const AddressCase cases[] = {
        {"http://h/x", true},
        {"HTTPS://h/x", true},
        {"ftp://h/x", true},
        {"sftp://h/x", true},
        {"--dir=/etc", false},
        {"-o/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"magnet:?xt=urn:btih:00", false},
        {" http://h/x", false},
        {"http://", false},
        {"", false},
        {"h/x.iso", false},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(IsDownloadableAddress(c.url), c.accepted) << c.url;
    }
}

struct TargetCase {
    const char* file;
    const char* expected;  // nullptr: refused
};

TEST(TargetPath, StaysInsideTheDownloadFolder) {
    const TargetCase cases[] = {
        {"x.iso", "/dl/x.iso"},
        {"sub/x.iso", "/dl/sub/x.iso"},
        {"sub\\x.iso", "/dl/sub/x.iso"},
        {"./x.iso", "/dl/x.iso"},
        {"", nullptr},
        {"../x", nullptr},
        {"sub/../../x", nullptr},
        {"..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\x.iso", nullptr},
        {"C:\\x.iso", nullptr},
        {"sub/", nullptr},
        {"..", nullptr},
    };
    for (const TargetCase& c : cases) {
        const auto target = JoinTargetPath("/dl", c.file, '/');
        if (c.expected == nullptr) {
            EXPECT_FALSE(target.has_value()) << c.file;
        } else {
            EXPECT_EQ(target.value_or("<refused>"), c.expected) << c.file;
        }
    }
    EXPECT_EQ(JoinTargetPath("/dl/", "x.iso", '/').value_or(""), "/dl/x.iso");
}

TEST(Verdict, MarkerInTheLast300BytesCaseIgnored) {
    const std::string legend = "Status Legend:\n(OK):download completed.\n";
    EXPECT_TRUE(IsDownloadCompleted(legend));
    EXPECT_TRUE(IsDownloadCompleted("(ok):DOWNLOAD COMPLETED."));
    EXPECT_FALSE(IsDownloadCompleted(""));
    EXPECT_FALSE(IsDownloadCompleted("(ERR):error occurred.\n"));
    // The marker must end within the last 300 bytes.
    const std::string marker = "(OK):download completed.";
    EXPECT_TRUE(IsDownloadCompleted(marker + std::string(300 - marker.size(), 'x')));
    EXPECT_FALSE(IsDownloadCompleted(marker + std::string(300 - marker.size() + 1, 'x')));
}

TEST(Verdict, ChunksAreCutAtTheirFirstZeroByte) {
    EXPECT_EQ(CutAtZero(std::string_view("ab\0cd", 5)), "ab");
    EXPECT_EQ(CutAtZero("abc"), "abc");
}

class LeftoverTest : public ::testing::Test {
  protected:
    void writeFile(std::size_t bytes) {
        std::ofstream out(m_target, std::ios::binary);
        out << std::string(bytes, 'x');
    }
    testing::TempDir m_dir;
    std::string m_target = m_dir.file("x.iso");
    platform::LinuxFileSystem m_fs;
};

TEST_F(LeftoverTest, AtMost4096KiBIsDeletedLargerIsKept) {
    writeFile(3 * 1024 * 1024);
    EXPECT_FALSE(PrepareLeftover(m_target, m_fs));
    EXPECT_FALSE(m_fs.exists(m_target));

    writeFile(4096 * 1024 + 1023);  // still 4096 KiB when truncated
    EXPECT_FALSE(PrepareLeftover(m_target, m_fs));
    EXPECT_FALSE(m_fs.exists(m_target));

    writeFile(4097 * 1024);
    EXPECT_TRUE(PrepareLeftover(m_target, m_fs));
    EXPECT_EQ(m_fs.fileSize(m_target).value_or(0), 4097u * 1024);

    EXPECT_FALSE(PrepareLeftover(m_dir.file("missing"), m_fs));
}

}  // namespace
}  // namespace ovelin::download
