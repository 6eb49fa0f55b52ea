#include "download/aria2_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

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
                                  "https://example.org/a b.iso"),
              expected);
}

// The settings add to the arguments of a user who changed nothing (above) only what they ask.
TEST(Aria2Arguments, TheSettingsChangeOnlyTheirOwnArguments) {
    const struct {
        Aria2Options options;
        std::vector<std::string> split;  // the values of -s and -x
        std::vector<std::string> added;  // after --dir
    } cases[] = {
        {{}, {"256", "16"}, {}},
        {{4, 0, "", "", ""}, {"4", "4"}, {}},
        {{1, 0, "", "", ""}, {"1", "1"}, {}},
        {{16, 2097152, "", "", ""}, {"256", "16"}, {"--max-overall-download-limit=2097152"}},
        {{16, 0, "http://127.0.0.1:3128", "", "localhost,.lan"},
         {"256", "16"},
         {"--all-proxy=http://127.0.0.1:3128", "--no-proxy=localhost,.lan"}},
        {{8, 512000, "http://proxy:8080", "li", ""},
         {"8", "8"},
         {"--max-overall-download-limit=512000", "--all-proxy=http://proxy:8080", "--all-proxy-user=li"}},
        {{16, 0, "", "", "localhost"}, {"256", "16"}, {"--no-proxy=localhost"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> args = BuildAria2Arguments({"/d/", "x.bin"}, "http://h/x", c.options);
        ASSERT_GE(args.size(), 18u);
        EXPECT_EQ(args[3], "-s");
        EXPECT_EQ((std::vector<std::string>{args[4], args[6]}), c.split);
        EXPECT_EQ(args[17], "--dir=/d/");
        EXPECT_EQ(std::vector<std::string>(args.begin() + 18, args.end()), c.added);
        for (const std::string& arg : args) EXPECT_EQ(arg.find("passw"), std::string::npos) << arg;
    }
}

TEST(Aria2Arguments, NeverSwitchesCertificateChecksOff) {
    for (const std::string& arg : BuildAria2Arguments({"/d/", "x.bin"}, "https://h/x")) {
        EXPECT_EQ(arg.find("check-certificate"), std::string::npos) << arg;
    }
}

TEST(Aria2Arguments, DirectoryKeepsItsSeparator) {
    platform::LinuxFileSystem fs;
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

TEST(Verdict, ChunksAreCutAtTheirFirstZeroByte) {
    EXPECT_EQ(CutAtZero(std::string_view("ab\0cd", 5)), "ab");
    EXPECT_EQ(CutAtZero("abc"), "abc");
}

// What an earlier attempt left: only aria2's own partial (more than 4096 KiB, control file and the
// program's record beside it) is continued; everything else the program wrote goes, the control file with it.
// A file the program did not write (no record of its own beside it) stays, whatever its size.
TEST(Leftover, OnlyALargePartialWithItsControlFileIsKept) {
    const struct {
        const char* name;
        std::optional<std::size_t> target;  // bytes of the leftover target, nothing: none
        bool control;                       // its control file is there
        bool record;                        // the program's record is beside them
        bool kept;                          // continued
        bool stays;                         // what was there is still there
    } cases[] = {
        {"large partial of aria2", 4097 * 1024, true, true, true, true},
        {"large partial without the record", 4097 * 1024, true, false, false, true},
        {"small partial of aria2", 3 * 1024 * 1024, true, true, false, false},
        {"4096 KiB when truncated", 4096 * 1024 + 1023, true, true, false, false},
        {"control file without target", std::nullopt, true, true, false, false},
        {"partial of the program without control file", 12 * 1024 * 1024, false, true, false, false},
        {"large file from elsewhere", 12 * 1024 * 1024, false, false, false, true},
        {"small file from elsewhere", 100, false, false, false, true},
        {"small file with a control file from elsewhere", 100, true, false, false, true},
        {"nothing", std::nullopt, false, false, false, false},
    };
    platform::LinuxFileSystem fs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string target = dir.file("x.iso");
        const std::string control = target + ".aria2";
        const std::string record = target + ".aria2.source";
        if (c.target) std::ofstream(target, std::ios::binary) << std::string(*c.target, 'x');
        if (c.control) std::ofstream(control) << "aria2";
        if (c.record) std::ofstream(record) << "size=\netag=\nlast-modified=\n";
        const std::string beside = dir.file("other.iso");
        std::ofstream(beside) << "untouched";

        EXPECT_EQ(PrepareLeftover(target, fs), c.kept);
        EXPECT_EQ(fs.exists(target), c.target && c.stays);
        EXPECT_EQ(fs.exists(control), c.control && c.stays);
        EXPECT_EQ(fs.exists(record), c.record && c.stays);
        if (c.target && c.stays) {
            EXPECT_EQ(fs.fileSize(target), *c.target);
        }
        EXPECT_TRUE(fs.exists(beside));
    }
}

}  // namespace
}  // namespace ovelin::download
