/*
 * Tests reading the "Download Results" table aria2 prints when it ends. SummaryPath recovers the
 * written file's path from it. ReadDownloadResults splits each row into gid, stat, speed and path.
 * IsDownloadCompleted combines a JobResult's ending and exit status with the table's single row.
 * ResolveJobOutput turns a folder and a catalogue file name into aria2's directory and name. The
 * summary and ended helpers wrap rows in the surrounding text of a real run, so each case varies
 * only what it tests.
 */
#include "download/aria2_summary.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace ovelin::download {
namespace {

// Surrounds one row with a completion notice, the table heading and separator, and the status
// legend, as a real run prints them.
std::string summary(const std::string& row) {
    return "\n12/13 03:20:16 [NOTICE] Download complete: x\n\nDownload Results:\n"
           "gid   |stat|avg speed  |path/URI\n"
           "======+====+===========+=======================================================\n" +
           row + "\n\nStatus Legend:\n(OK):download completed.\n";
}

// The path of the file aria2 wrote, as its summary names it (real rows of aria2c 1.36.0).
TEST(SummaryPath, OnlyAFileDirectlyInsideTheFolder) {
    // The folder ends with its separator. aria2 prints paths with a doubled slash
    // ("/tmp/dl//f.bin"), and the expected result has a single one.
    const std::string dir = "/tmp/dl/";
    struct Case {
        const char* name;
        std::string output;
        std::optional<std::string> path;
    };
    // A path is returned only when it is the folder followed by one name with no further
    // separator. An address, another folder, a subfolder, "..", and a folder that merely shares
    // the prefix (/tmp/dlx) give nothing, as do a missing table and a cut-off table.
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
        // '/' is passed as the separator, so the same function can serve Windows paths with '\\'.
        EXPECT_EQ(SummaryPath(c.output, dir, '/'), c.path);
    }
}

// aria2's ending as a JobResult: the readout that ends with its summary table.
JobResult ended(int exitStatus, const std::string& rows,
                const std::string& legend = "(OK):download completed.",
                JobResult::Ending ending = JobResult::Ending::Exited) {
    // After the legend the text goes on with aria2's resume sentence, so the table is not the last
    // thing in the output.
    JobResult result;
    result.ending = ending;
    result.exitStatus = exitStatus;
    result.output =
        "12/13 03:20:16 [NOTICE] Downloading 1 item(s)\n\nDownload Results:\n"
        "gid   |stat|avg speed  |path/URI\n"
        "======+====+===========+=======================================================\n" +
        rows + "\n\nStatus Legend:\n" + legend +
        "\n\naria2 will resume download if the transfer is restarted.\n";
    return result;
}

// A job is done only when aria2 exited with 0 and its one summary row says OK. Rows are read by
// their columns, so a name holding aria2's completion legend (or anything else) decides nothing.
TEST(Verdict, OnlyAria2sExitStatusAndItsRowForTheJobSayDone) {
    // A path containing the OK legend text, to show a name cannot make a failed row look done.
    const std::string hostile = "/dl//(OK):download completed.iso.part";
    struct Case {
        const char* name;
        JobResult result;
        bool done;
    };
    // Done requires all of the following: an Exited ending, status 0, and exactly one row reading
    // "OK" in a well-formed table. Bars or legend text in the last column decide nothing. Two rows
    // fail even when both say OK. A lowercase or short stat, a non-hex gid, an empty speed or
    // path, a missing heading, or a table without its closing blank line all fail. CRLF line ends
    // are accepted.
    const Case cases[] = {
        {"Ok", ended(0, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part"), true},
        {"OkWithoutSpeed", ended(0, "c8ea39|OK  |        n/a|/dl//f.bin.part"), true},
        {"OkBarsInTheName", ended(0, "c8ea39|OK  |    10MiB/s|/dl//a|ERR |b.part"), true},
        {"OkHostileName", ended(0, "c8ea39|OK  |    10MiB/s|" + hostile), true},
        {"ErrHostileName", ended(1, "7946bf|ERR |   1.2MiB/s|" + hostile, "(ERR):error occurred."), false},
        {"ErrHostileNameExit0", ended(0, "7946bf|ERR |   1.2MiB/s|" + hostile, "(ERR):error occurred."),
         false},
        {"Err", ended(3, "d62412|ERR |       0B/s|/dl//f.bin.part", "(ERR):error occurred."), false},
        {"InProgress", ended(7, "e45ae6|INPR|   448KiB/s|/dl//f.bin.part", "(INPR):download in-progress."),
         false},
        {"Removed", ended(0, "e45ae6|RM  |   448KiB/s|/dl//f.bin.part", "(RM):download removed."), false},
        {"OkButExit1", ended(1, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part"), false},
        {"OkButStopped", ended(7, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part"), false},
        {"OkButKilled",
         ended(-1, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part", "(OK):download completed.",
               JobResult::Ending::Crashed),
         false},
        {"TwoRows", ended(0, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part\nd62412|ERR |       0B/s|/dl//g"),
         false},
        {"TwoOkRows", ended(0, "c8ea39|OK  |    10MiB/s|/dl//f.bin.part\nd62412|OK  |   1MiB/s|/dl//g"),
         false},
        {"NoRows", ended(0, "", ""), false},
        // A line break in a name can add a row or a whole table; it never removes aria2's own.
        {"NameAddsARow", ended(0, "7946bf|ERR |       0B/s|/dl//x\nc8ea39|OK  |    10MiB/s|/dl//f"), false},
        {"NameAddsATable",
         ended(0,
               "7946bf|ERR |       0B/s|/dl//x\n\nDownload Results:\ngid   |stat|avg speed  |path/URI\n"
               "======+====+===========+====\nc8ea39|OK  |    10MiB/s|/dl//f"),
         false},
        {"NameBreaksTheRow", ended(0, "c8ea39|OK  |    10MiB/s|/dl//x\n(OK):download completed.iso"), false},
        {"LowerCaseStat", ended(0, "c8ea39|ok  |    10MiB/s|/dl//f.bin.part"), false},
        {"ShortStat", ended(0, "c8ea39|OK|    10MiB/s|/dl//f.bin.part"), false},
        {"NotAGid", ended(0, "c8ea3g|OK  |    10MiB/s|/dl//f.bin.part"), false},
        {"NoPath", ended(0, "c8ea39|OK  |    10MiB/s|"), false},
        {"NoSpeed", ended(0, "c8ea39|OK  |           |/dl//f.bin.part"), false},
        // Without a table the legend alone (or a name that holds it) says nothing.
        {"LegendOnly", {JobResult::Ending::Exited, 0, "Status Legend:\n(OK):download completed.\n"}, false},
        {"NameOnly",
         {JobResult::Ending::Exited, 0, "Download complete: /dl//(OK):download completed.iso\n"},
         false},
        {"CutBeforeTheEnd",
         {JobResult::Ending::Exited, 0,
          "Download Results:\ngid   |stat|avg speed  |path/URI\n======+====+===========+====\n"
          "c8ea39|OK  |    10MiB/s|/dl//f.bin.part"},
         false},
        {"NoHeading",
         {JobResult::Ending::Exited, 0, "Download Results:\nc8ea39|OK  |    10MiB/s|/dl//f.bin.part\n\n"},
         false},
        {"WindowsLineEnds",
         {JobResult::Ending::Exited, 0,
          "\r                \r\nDownload Results:\r\ngid   |stat|avg speed  |path/URI\r\n"
          "======+====+===========+====\r\n508680|OK  |   1.6MiB/s|Z:/tmp/out//big.bin\r\n\r\n"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole output is printed on failure, so a case that fails shows its table.
        EXPECT_EQ(IsDownloadCompleted(c.result), c.done) << c.result.output;
    }
}

TEST(Verdict, RowsAreReadColumnByColumn) {
    // Exit status 7 does not matter to ReadDownloadResults, which reads every row of the table.
    // The path keeps its bars and legend text, the speed loses its padding, and "n/a" is kept as
    // written.
    const JobResult result = ended(7,
                                   "c8ea39|OK  |    10MiB/s|/dl//a|b (OK):download completed.\n"
                                   "7946bf|ERR |        n/a|http://127.0.0.1:9/x.iso\n"
                                   "e45ae6|INPR|   448KiB/s|/dl//c\n"
                                   "0a1b2c|RM  |       0B/s|/dl//d",
                                   "(OK):download completed.\n(ERR):error occurred.");
    // nullopt here would mean no complete table was found.
    const std::optional<std::vector<Aria2ResultRow>> rows = ReadDownloadResults(result.output);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<Aria2ResultRow>{
                         {"c8ea39", Aria2Stat::Ok, "10MiB/s", "/dl//a|b (OK):download completed."},
                         {"7946bf", Aria2Stat::Error, "n/a", "http://127.0.0.1:9/x.iso"},
                         {"e45ae6", Aria2Stat::InProgress, "448KiB/s", "/dl//c"},
                         {"0a1b2c", Aria2Stat::Removed, "0B/s", "/dl//d"},
                     }));
}

TEST(JobOutput, AnEmptyFileGivesAria2TheFolderAndNoName) {
    // The fake file system is used with Windows-style paths, and the folder gains a trailing
    // backslash.
    platform::FakeFileSystem fs;
    const std::optional<Aria2Output> empty = ResolveJobOutput("D:\\OSDownload", "", fs);
    ASSERT_TRUE(empty);
    // An empty file name gives the folder alone and an empty name, which reaches aria2 as -o "" so
    // that aria2 names the file itself.
    EXPECT_EQ(empty->directory, "D:\\OSDownload\\");
    EXPECT_EQ(empty->name, "");
    // Index 1 is the value that follows -o.
    EXPECT_EQ(BuildAria2Arguments(*empty, "http://h/x.iso")[1], "");  // -o ""
    const std::optional<Aria2Output> named = ResolveJobOutput("D:\\OSDownload", "win.iso", fs);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->path(), "D:\\OSDownload\\win.iso");
    // Refused: a climb to the parent, a drive-absolute path, a root-absolute path, and a name of
    // two quote characters.
    for (const char* refused : {"..\\x.iso", "C:\\x.iso", "\\x.iso", "\"\""}) {
        EXPECT_FALSE(ResolveJobOutput("D:\\OSDownload", refused, fs)) << refused;
    }
}

}  // namespace
}  // namespace ovelin::download
