#include "download/checksum.h"

#include <gtest/gtest.h>

#include "download/progress_monitor.h"

namespace ovelin::download {
namespace {

// The program's own check is shown through the same readout rules as aria2's: the download page
// gets the checksum phase, its amounts and a bar that follows the check.
TEST(ChecksumValue, TheCheckReadsAsTheChecksumPhase) {
    constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
    const struct {
        std::uint64_t done;
        std::uint64_t total;
        const char* doneLabel;
        const char* totalLabel;
        const char* percent;
        int bar;
    } cases[] = {
        {GiB + GiB / 5, 4 * GiB + GiB / 2, "1.2G", "4.5G", "26%", 26},
        {0, 16 * 1024 * 1024, "", "16.0M", "0%", 0},
        {16 * 1024 * 1024, 16 * 1024 * 1024, "16.0M", "16.0M", "100%", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ChecksumReadout(c.done, c.total));
        ProgressMonitor monitor;
        ProgressLabels labels;
        const std::optional<int> bar =
            monitor.onProgressTimer(true, ChecksumReadout(c.done, c.total), labels);
        EXPECT_EQ(labels.phase, "正在校验:");
        EXPECT_EQ(labels.percentCaption, "校验进度:");
        EXPECT_EQ(labels.amountCaption, "已经校验:");
        EXPECT_EQ(labels.speed, "完成");
        EXPECT_EQ(labels.done, c.doneLabel);
        EXPECT_EQ(labels.total, c.totalLabel);
        EXPECT_EQ(labels.percent, c.percent);
        EXPECT_EQ(bar, c.bar);
        EXPECT_EQ(monitor.checksumPhase(), 1);
    }
}

}  // namespace
}  // namespace ovelin::download
