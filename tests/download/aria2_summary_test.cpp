#include "download/aria2_summary.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace ovelin::download {
namespace {

std::string summary(const std::string& row) {
    return "\n12/13 03:20:16 [NOTICE] Download complete: x\n\nDownload Results:\n"
           "gid   |stat|avg speed  |path/URI\n"
           "======+====+===========+=======================================================\n" +
           row + "\n\nStatus Legend:\n(OK):download completed.\n";
}

// The path of the file aria2 wrote, as its summary names it (real rows of aria2c 1.36.0).
TEST(SummaryPath, OnlyAFileDirectlyInsideTheFolder) {
    const std::string dir = "/tmp/dl/";
    struct Case {
        const char* name;
        std::string output;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"Named", summary("c8ea39|OK  |    10MiB/s|/tmp/dl//f.bin"), "/tmp/dl/f.bin"},
        {"Blanks", summary("da4eb9|OK  |    15MiB/s|/tmp/dl//my file%.bin"), "/tmp/dl/my file%.bin"},
        {"BarInName", summary("da4eb9|OK  |    15MiB/s|/tmp/dl//a|b.bin"), "/tmp/dl/a|b.bin"},
        {"AddressOnly", summary("d62412|ERR |       0B/s|http://127.0.0.1:9/x.iso"), std::nullopt},
        {"Elsewhere", summary("c8ea39|OK  |    10MiB/s|/etc/passwd"), std::nullopt},
        {"Deeper", summary("c8ea39|OK  |    10MiB/s|/tmp/dl//sub/f.bin"), std::nullopt},
        {"Climbing", summary("c8ea39|OK  |    10MiB/s|/tmp/dl//.."), std::nullopt},
        {"PrefixOnly", summary("c8ea39|OK  |    10MiB/s|/tmp/dlx/f.bin"), std::nullopt},
        {"NoSummary", "12/13 03:20:16 [NOTICE] Downloading 1 item(s)\n", std::nullopt},
        {"Cut", "Download Results:\ngid   |stat|avg speed  |path/URI\n======+====+=====\nc8ea39|OK  |",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryPath(c.output, dir, '/'), c.path);
    }
}

TEST(JobOutput, AnEmptyFileGivesAria2TheFolderAndNoName) {
    platform::FakeFileSystem fs;
    const std::optional<Aria2Output> empty = ResolveJobOutput("D:\\OSDownload", "", fs);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->directory, "D:\\OSDownload\\");
    EXPECT_EQ(empty->name, "");
    EXPECT_EQ(BuildAria2Arguments(*empty, "http://h/x.iso")[1], "");  // -o ""
    const std::optional<Aria2Output> named = ResolveJobOutput("D:\\OSDownload", "win.iso", fs);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->path(), "D:\\OSDownload\\win.iso");
    for (const char* refused : {"..\\x.iso", "C:\\x.iso", "\\x.iso", "\"\""}) {
        EXPECT_FALSE(ResolveJobOutput("D:\\OSDownload", refused, fs)) << refused;
    }
}

}  // namespace
}  // namespace ovelin::download
