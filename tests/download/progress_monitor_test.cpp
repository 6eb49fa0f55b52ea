/*
 * Tests how ProgressMonitor reads aria2's console readouts into the download page's eight labels,
 * a bar percentage and a checksum-phase flag, and tests the helpers ExtractBetween and
 * ProgressBarWidth. Each table case starts from labels that a previous tick left, feeds one chunk
 * to onProgressTimer, and compares the returned bar value, the labels and checksumPhase. Further
 * tests show that chunks without a readout, or a tick whose first argument is false, leave the
 * labels and the flag as they were.
 */
#include "download/progress_monitor.h"

#include <gtest/gtest.h>

#include <optional>

namespace ovelin::download {

// It is defined in the type's own namespace rather than the anonymous one, so gtest finds it by
// argument-dependent lookup. A failing comparison then prints the eight fields joined by '|'.
void PrintTo(const ProgressLabels& l, std::ostream* os) {
    *os << l.speedCaption << '|' << l.speed << '|' << l.amountCaption << '|' << l.done << '|' << l.total
        << '|' << l.percentCaption << '|' << l.percent << '|' << l.phase;
}

namespace {

// These are the captions the page starts with: placeholder text for speed and amounts, and 0%.
ProgressLabels designLabels() {
    return {"下载速度:",   "正在获取...", "已经下载:", "正在获取...",
            "正在获取...", "下载进度:",   "0%",        "正在下载:"};
}

// Labels before the tick, as a previous readout left them.
ProgressLabels previousLabels() {
    // The values 9.9M/S, 8.8M, 7.7M and 66% act as markers. A case that still expects one of them
    // shows that the field was left untouched.
    return {"下载速度:", "9.9M/S", "已经校验:", "8.8M", "7.7M", "校验进度:", "66%", "正在校验:"};
}

// bar is the expected return value, with nullopt where no bar value is expected. checksumPhase is
// the flag expected afterwards.
struct ReadoutCase {
    const char* name;
    std::string chunk;
    ProgressLabels expected;
    std::optional<int> bar;
    int checksumPhase;
};

class ReadoutTable : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTable, LabelsBarAndPhase) {
    const ReadoutCase& c = GetParam();
    ProgressMonitor monitor;
    ProgressLabels labels = previousLabels();
    EXPECT_EQ(monitor.onProgressTimer(true, c.chunk, labels), c.bar);
    EXPECT_EQ(labels, c.expected);
    EXPECT_EQ(monitor.checksumPhase(), c.checksumPhase);
}

// This is a log line in aria2's form, with colour escape sequences around its level. Its bracket
// pair holds no readout.
const std::string kNotice = "\n12/12 21:59:37 [\x1b[1;32mNOTICE\x1b[0m] Downloading 1 item(s)\n";

// Units shrink to their first letter, so 1.2MiB becomes 1.2M and a 15KiB speed becomes 15K/S, and
// a thousands separator passes through. A 0B amount or speed, a speed with no blank after it, or a
// readout cut before its ] keeps the previous value. A FileAlloc section supplies the amounts and
// captions but no bar value. A Checksum section sets the flag to 1. A readout without (n%) changes
// only the captions. The bar value saturates at the int range, and a lone sign reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Readouts, ReadoutTable,
    ::testing::Values(
        // The four worked readouts.
        ReadoutCase{"Download",
                    "[#2089b0 1.2MiB/4.5MiB(26%) CN:16 DL:1.2MiB ETA:3s]",
                    {"下载速度:", "1.2M/S", "已经下载:", "1.2M", "4.5M", "下载进度:", "26%", "正在下载:"},
                    26,
                    0},
        ReadoutCase{
            "Allocation",
            "[#2089b0 0B/4.5GiB(0%) CN:1 DL:0B] [FileAlloc:#2089b0 1.0GiB/4.5GiB(22%)]",
            {"下载速度:", "正在请求下载..", "已经下载:", "1.0G", "4.5G", "请求进度:", "22%", "正在下载:"},
            std::nullopt,
            0},
        ReadoutCase{"Checksum",
                    "[#2089b0 4.5GiB/4.5GiB(100%) CN:0] [Checksum:#2089b0 1.2GiB/4.5GiB(26%)]",
                    {"下载速度:", "完成", "已经校验:", "1.2G", "4.5G", "校验进度:", "26%", "正在校验:"},
                    26,
                    1},
        ReadoutCase{"PlainBytes",
                    "[#2089b0 0B/4.5MiB(0%) CN:1 DL:0B]",
                    {"下载速度:", "9.9M/S", "已经下载:", "8.8M", "4.5M", "下载进度:", "0%", "正在下载:"},
                    0,
                    0},
        // Several readouts: the last one counts.
        ReadoutCase{"LastOfSeveral",
                    "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB]\n[#a 1.5MiB/2.0MiB(75%) CN:1 DL:2.0MiB ETA:1s]\n",
                    {"下载速度:", "2.0M/S", "已经下载:", "1.5M", "2.0M", "下载进度:", "75%", "正在下载:"},
                    75,
                    0},
        // Cut before its "]": captions only.
        ReadoutCase{"Unclosed",
                    "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0M",
                    {"下载速度:", "9.9M/S", "已经下载:", "8.8M", "7.7M", "下载进度:", "66%", "正在下载:"},
                    std::nullopt,
                    0},
        // Speed without a following blank is no speed.
        ReadoutCase{"SpeedAtEnd",
                    "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.2MiB]",
                    {"下载速度:", "9.9M/S", "已经下载:", "1.0M", "2.0M", "下载进度:", "50%", "正在下载:"},
                    50,
                    0},
        // Forms real aria2 prints.
        ReadoutCase{"RealFirstLine",
                    "[#9a04eb 16KiB/2.8MiB(0%) CN:1 DL:15KiB ETA:3m2s]\n",
                    {"下载速度:", "15K/S", "已经下载:", "16K", "2.8M", "下载进度:", "0%", "正在下载:"},
                    0,
                    0},
        ReadoutCase{"NoEtaNoSpeed",
                    "[#9a04eb 0.9GiB/1.0GiB(90%) CN:1]\n",
                    {"下载速度:", "9.9M/S", "已经下载:", "0.9G", "1.0G", "下载进度:", "90%", "正在下载:"},
                    90,
                    0},
        ReadoutCase{"ZeroOfZero",
                    "[#9a04eb 0B/0B CN:1 DL:0B]\n",
                    {"下载速度:", "9.9M/S", "已经下载:", "8.8M", "7.7M", "下载进度:", "66%", "正在下载:"},
                    std::nullopt,
                    0},
        ReadoutCase{"ThousandsSeparator",
                    "[#9a04eb 1,023GiB/1,200GiB(85%) CN:16 DL:110MiB ETA:27m]\n",
                    {"下载速度:", "110M/S", "已经下载:", "1,023G", "1,200G", "下载进度:", "85%", "正在下载:"},
                    85,
                    0},
        ReadoutCase{
            "FileAllocPlusN",
            "[#9a04eb 0B/4.5GiB(0%) CN:1 DL:0B] [FileAlloc:#9a04eb 1.0GiB/4.5GiB(22%)](+1)\n",
            {"下载速度:", "正在请求下载..", "已经下载:", "1.0G", "4.5G", "请求进度:", "22%", "正在下载:"},
            std::nullopt,
            0},
        // A coloured log line after the readout: the readout still counts.
        ReadoutCase{"ReadoutThenNotice",
                    "[#9a04eb 2.0MiB/2.8MiB(70%) CN:1 DL:686KiB ETA:1s]\n" + kNotice,
                    {"下载速度:", "686K/S", "已经下载:", "2.0M", "2.8M", "下载进度:", "70%", "正在下载:"},
                    70,
                    0},
        // Percentages no int holds saturate instead of being undefined; a sign-only value is 0.
        ReadoutCase{"HugePercent",
                    "[#a 1.0MiB/2.0MiB(99999999999999999999%) CN:1 DL:1.0MiB ETA:1s]",
                    {"下载速度:", "1.0M/S", "已经下载:", "1.0M", "2.0M", "下载进度:", "99999999999999999999%",
                     "正在下载:"},
                    2147483647,
                    0},
        ReadoutCase{
            "NegativeHugePercent",
            "[#a 1.0MiB/2.0MiB(-3000000000%) CN:1 DL:1.0MiB ETA:1s]",
            {"下载速度:", "1.0M/S", "已经下载:", "1.0M", "2.0M", "下载进度:", "-3000000000%", "正在下载:"},
            -2147483647 - 1,
            0},
        ReadoutCase{"SignOnlyPercent",
                    "[#a 1.0MiB/2.0MiB(+%) CN:1 DL:1.0MiB ETA:1s]",
                    {"下载速度:", "1.0M/S", "已经下载:", "1.0M", "2.0M", "下载进度:", "+%", "正在下载:"},
                    0,
                    0}));

TEST(ProgressMonitor, NothingChangesWithoutAria2OrWithoutText) {
    ProgressMonitor monitor;
    ProgressLabels labels = previousLabels();
    // The Checksum section sets the flag even though the main readout shows 0B.
    EXPECT_EQ(
        monitor.onProgressTimer(true, "[#a 0B/4.5GiB(0%) CN:0] [Checksum:#a 1.2GiB/4.5GiB(26%)]", labels),
        26);
    ASSERT_EQ(monitor.checksumPhase(), 1);
    // This snapshot is compared after each chunk below.
    const ProgressLabels after = labels;
    for (const std::string& chunk :
         {std::string(), std::string("   "), kNotice,
          std::string("\n12/12 21:59:37 [\x1b[1;31mERROR\x1b[0m] Checksum error detected. file=/d/x\n")}) {
        // Log lines only, or nothing: labels and the phase flag stay (the flag words the failure).
        EXPECT_EQ(monitor.onProgressTimer(true, chunk, labels), std::nullopt) << chunk;
        EXPECT_EQ(labels, after) << chunk;
        EXPECT_EQ(monitor.checksumPhase(), 1) << chunk;
    }
    // With false as the first argument, even a complete readout returns nothing and changes no
    // label.
    EXPECT_EQ(monitor.onProgressTimer(false, "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB ]", labels),
              std::nullopt);
    EXPECT_EQ(labels, after);
    // The final summary holds no readout: captions are rewritten, the flag cleared.
    labels = designLabels();
    EXPECT_EQ(monitor.onProgressTimer(true, "Download Results:\n(ERR):error occurred.\n", labels),
              std::nullopt);
    // The result equals the design labels because they already carry the download captions that
    // the rewrite sets. The checksum captions from before would not match.
    EXPECT_EQ(labels, designLabels());
    // The flag is cleared here, unlike after the log-line chunks above, which kept it at 1.
    EXPECT_EQ(monitor.checksumPhase(), 0);
}

// Only the first opening marker and the first closing marker after it count, and letters match
// regardless of case: dl: finds DL:, and iB finds the IB of MIB. A missing marker or nothing in
// between gives an empty string.
TEST(ProgressMonitor, ExtractBetweenFirstMarkers) {
    EXPECT_EQ(ExtractBetween("a[b]c]", "[", "]"), "b");
    EXPECT_EQ(ExtractBetween("x DL:1MIB y", "dl:", "iB"), "1M");
    EXPECT_EQ(ExtractBetween("abc", "[", "]"), "");
    EXPECT_EQ(ExtractBetween("[abc", "[", "]"), "");
    EXPECT_EQ(ExtractBetween("[]", "[", "]"), "");
}

// The width is percent times frame divided by 100, truncated. For example, 26 * 560 = 14560, which
// gives 145, and 33 * 10 = 330, which gives 3. Values above 100 or below 0 pass through, so 150
// gives 840. 390000000 * 560 / 100 is 2184000000, which exceeds INT_MAX, so the result ends at
// 2147483647.
TEST(ProgressMonitor, BarWidthIsTruncatedAndNotClamped) {
    const struct {
        int percent, frame, width;
    } cases[] = {{0, 560, 0},
                 {26, 560, 145},
                 {100, 560, 560},
                 {33, 10, 3},
                 {150, 560, 840},
                 {-10, 560, -56},
                 // Readouts far beyond any sane value end at what an int holds.
                 {390000000, 560, 2147483647},
                 {2147483647, 560, 2147483647},
                 {-2147483647 - 1, 560, -2147483647 - 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressBarWidth(c.percent, c.frame), c.width) << c.percent;
    }
}

}  // namespace
}  // namespace ovelin::download
