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
    EXPECT_EQ(BuildAria2Arguments(*ResolveAria2Output("/mnt/my data/OSDownload/Win 10.iso", fs),
                                  "https://example.org/a b.iso", ""),
              expected);
}

TEST(Aria2Arguments, ChecksumOptionOnlyForANonBlankSum) {
    const auto withSum = BuildAria2Arguments({"/d/", "x.bin"}, "http://h/x", " abc");
    ASSERT_EQ(withSum.size(), 19u);
    EXPECT_EQ(withSum[16], "--checksum=md5= abc");  // untrimmed
    EXPECT_EQ(withSum[17], "-c");
    EXPECT_EQ(BuildAria2Arguments({"/d/", "x.bin"}, "http://h/x", "  \xE3\x80\x80").size(), 18u);
}

TEST(Aria2Arguments, NeverSwitchesCertificateChecksOff) {
    for (const std::string& arg : BuildAria2Arguments({"/d/", "x.bin"}, "https://h/x", "ff")) {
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

// aria2 given an empty --dir writes into its working folder, and given an empty -o it names the
// file after the address: neither may ever come out of a catalogue's "File".
TEST(Aria2Output, OnlyARealNameInsideTheFolder) {
    platform::LinuxFileSystem fs;
    const struct {
        std::string target;
        const char* directory;  // nullptr: refused
        const char* name;
    } cases[] = {
        {"/dl/x.iso", "/dl/", "x.iso"},
        {"/dl/sub/\"q\"x.iso", "/dl/sub/", "qx.iso"},
        {"/dl/\"..", nullptr, nullptr},
        {"/dl/\".", nullptr, nullptr},
        {"/dl/\"\"", nullptr, nullptr},
        {"/dl/" + std::string(4090, 'a') + "/.bashrc", nullptr, nullptr},
        {"/dl/" + std::string(5000, 'a'), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<Aria2Output> output = ResolveAria2Output(c.target, fs);
        if (c.directory == nullptr) {
            EXPECT_FALSE(output.has_value()) << c.target.substr(0, 40);
        } else {
            ASSERT_TRUE(output.has_value()) << c.target;
            EXPECT_EQ(output->directory, c.directory);
            EXPECT_EQ(output->name, c.name);
        }
    }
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
