// aria2c.exe's readout as it reaches the Windows program under Wine (recorded from the kit's
// aria2c.exe 1.36.0 with the engine's options, through a pipe): every readout is framed by "\r",
// 79 blanks and "\r"; a file over the allocation limit first shows an "Allocating disk space"
// notice and FileAlloc readouts; log levels carry colour escapes unless --enable-color=false;
// and the summary names paths with forward slashes ("Z:/tmp/...//big.bin") whatever --dir said.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "download/aria2_command.h"
#include "download/aria2_summary.h"
#include "download/progress_monitor.h"

namespace ovelin::download {
namespace {

std::string recording(const std::string& name) {
    std::ifstream in(std::string(OVELIN_SOURCE_DIR) + "/tests/download/readouts/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The recording cut where aria2 wrote its padding: the pieces a pipe hands over one a second.
std::vector<std::string> chunks(const std::string& output) {
    const std::string padding = "\r" + std::string(79, ' ') + "\r";
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = output.find(padding); at != std::string::npos; at = output.find(padding, start)) {
        pieces.push_back(output.substr(start, at + padding.size() - start));
        start = at + padding.size();
    }
    pieces.push_back(output.substr(start));
    return pieces;
}

TEST(WineReadout, AllocationThenDownloadAreShownAndPaddingChangesNothing) {
    const std::string output = recording("wine-allocated-complete.txt");
    ASSERT_FALSE(output.empty());
    ProgressMonitor monitor;
    ProgressLabels labels;
    bool allocating = false;
    bool downloading = false;
    int paddingOnly = 0;
    for (const std::string& chunk : chunks(output)) {
        const ProgressLabels before = labels;
        const std::optional<int> bar = monitor.onProgressTimer(true, chunk, labels);
        if (chunk.find_first_not_of(" \r") == std::string::npos) {
            ++paddingOnly;
            EXPECT_EQ(labels, before);
            EXPECT_FALSE(bar);
            continue;
        }
        if (chunk.find("FileAlloc:") != std::string::npos) {
            allocating = true;
            EXPECT_EQ(labels.speed, "正在请求下载..");
            EXPECT_EQ(labels.percentCaption, "请求进度:");
            EXPECT_EQ(labels.total, "40M");
            EXPECT_FALSE(bar);
        } else if (chunk.find(" DL:") != std::string::npos && chunk.find("[#") != std::string::npos) {
            downloading = true;
            EXPECT_EQ(labels.percentCaption, "下载进度:");
            EXPECT_TRUE(labels.speed.ends_with("/S")) << labels.speed;
            ASSERT_TRUE(bar);
            EXPECT_GE(*bar, 0);
            EXPECT_LE(*bar, 100);
        }
        // No colour escape or log line leaks into a label.
        for (const std::string* text : {&labels.speed, &labels.done, &labels.total, &labels.percent}) {
            EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
            EXPECT_EQ(text->find("NOTICE"), std::string::npos) << *text;
        }
    }
    EXPECT_TRUE(allocating);
    EXPECT_TRUE(downloading);
    EXPECT_GT(paddingOnly, 0);
}

TEST(WineReadout, TheVerdictAndTheSummaryPathAreReadAsOnLinux) {
    struct Case {
        const char* file;
        const char* directory;  // as the program gave it with --dir
        std::optional<std::string> path;
        bool completed;
    };
    const Case cases[] = {
        {"wine-allocated-complete.txt", "Z:\\tmp\\w20a-rec\\out\\", "Z:\\tmp\\w20a-rec\\out\\big.bin", true},
        {"wine-backslash-dir.txt", "Z:\\tmp\\w20a-rec\\out2\\", "Z:\\tmp\\w20a-rec\\out2\\a.bin", true},
        // Stopped: "INPR", the partial named all the same.
        {"wine-stopped.txt", "Z:\\tmp\\w20a-rec\\out\\", "Z:\\tmp\\w20a-rec\\out\\a.bin", false},
        // A folder aria2 did not write to is never taken for it.
        {"wine-backslash-dir.txt", "Z:\\tmp\\w20a-rec\\out\\", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string output = recording(c.file);
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(SummaryPath(output, c.directory, '\\'), c.path);
        const std::optional<std::vector<Aria2ResultRow>> rows = ReadDownloadResults(output);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ(rows->front().stat, c.completed ? Aria2Stat::Ok : Aria2Stat::InProgress);
        const int status = c.completed ? 0 : kAria2StoppedStatus;
        EXPECT_EQ(IsDownloadCompleted(JobResult{JobResult::Ending::Exited, status, output}), c.completed);
    }
}

}  // namespace
}  // namespace ovelin::download
