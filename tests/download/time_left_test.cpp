/*
 * Tests how TimeLeft reads aria2's ETA field as seconds, how it words seconds for the download
 * page, and how ProgressMonitor keeps the seconds of the last whole readout. parse accepts hours,
 * minutes and seconds in that order, each at most once, and rejects anything else. text and line
 * give the wording, which is empty when there is no value. The readout tests use two ticks: the
 * first leaves 9 seconds, so each case shows whether the second chunk replaces, clears or keeps
 * that value.
 */
#include "download/time_left.h"

#include <gtest/gtest.h>

#include "download/progress_monitor.h"

namespace ovelin::download {
namespace {

struct EtaCase {
    std::string field;
    // nullopt marks a field that parse is expected to reject.
    std::optional<long long> seconds;
};

class EtaField : public ::testing::TestWithParam<EtaCase> {};

TEST_P(EtaField, ReadsAsSeconds) {
    EXPECT_EQ(TimeLeft::parse(GetParam().field), GetParam().seconds) << GetParam().field;
}

// 1h2m3s is 3600 + 120 + 3 = 3723, and 123h is 442800. A number without a unit, a trailing ], a
// blank, units out of order, a repeated unit or a sign are all rejected. An hour count whose
// product with 3600 exceeds a long long is rejected too.
INSTANTIATE_TEST_SUITE_P(Fields, EtaField,
                         ::testing::Values(EtaCase{"45s", 45}, EtaCase{"3m12s", 192}, EtaCase{"1h2m3s", 3723},
                                           EtaCase{"2h", 7200}, EtaCase{"1h5s", 3605}, EtaCase{"10m", 600},
                                           EtaCase{"0s", 0}, EtaCase{"123h", 442800},
                                           EtaCase{"", std::nullopt}, EtaCase{"s", std::nullopt},
                                           EtaCase{"12", std::nullopt}, EtaCase{"3x", std::nullopt},
                                           EtaCase{"12s3m", std::nullopt}, EtaCase{"3m3m", std::nullopt},
                                           EtaCase{"-5s", std::nullopt}, EtaCase{"1h 2m", std::nullopt},
                                           EtaCase{"3m12s]", std::nullopt},
                                           EtaCase{"99999999999999999999h", std::nullopt},
                                           EtaCase{"9223372036854775807h", std::nullopt}));

struct WordingCase {
    std::optional<long long> seconds;
    std::string text;
    std::string line;
};

class Wording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(Wording, OfTheDownloadPage) {
    EXPECT_EQ(TimeLeft::text(GetParam().seconds), GetParam().text);
    EXPECT_EQ(TimeLeft::line(GetParam().seconds), GetParam().line);
}

// Zero parts are left out, so 3605 reads as hours and seconds with no minutes, but 0 still reads
// as 0 seconds. line prefixes text with a caption, and no value gives an empty text and line.
INSTANTIATE_TEST_SUITE_P(Times, Wording,
                         ::testing::Values(WordingCase{192, "3分12秒", "剩余时间: 3分12秒"},
                                           WordingCase{3723, "1小时2分3秒", "剩余时间: 1小时2分3秒"},
                                           WordingCase{45, "45秒", "剩余时间: 45秒"},
                                           WordingCase{7200, "2小时", "剩余时间: 2小时"},
                                           WordingCase{3605, "1小时5秒", "剩余时间: 1小时5秒"},
                                           WordingCase{0, "0秒", "剩余时间: 0秒"},
                                           WordingCase{std::nullopt, "", ""}));

// seconds is what timeLeftSeconds is expected to hold after the second chunk.
struct ReadoutCase {
    const char* name;
    std::string chunk;
    std::optional<long long> seconds;
};

class ReadoutTimeLeft : public ::testing::TestWithParam<ReadoutCase> {};

// Each tick follows one that left 9 seconds, to show what a readout changes and what it keeps.
TEST_P(ReadoutTimeLeft, FollowsTheLastWholeReadout) {
    ProgressMonitor monitor;
    ProgressLabels labels;
    // The return value is ignored; only the stored seconds are checked.
    monitor.onProgressTimer(true, "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB ETA:9s]", labels);
    ASSERT_EQ(monitor.timeLeftSeconds(), 9);
    monitor.onProgressTimer(true, GetParam().chunk, labels);
    EXPECT_EQ(monitor.timeLeftSeconds(), GetParam().seconds);
}

// ETA is found in either letter case. A readout without ETA, such as a 0B, FileAlloc or Checksum
// readout, or one with an unreadable ETA, clears the value. A readout cut before its ] or a chunk
// with no readout keeps 9. Among several readouts the last one counts, and a log line after it
// does not undo it.
INSTANTIATE_TEST_SUITE_P(
    Readouts, ReadoutTimeLeft,
    ::testing::Values(
        ReadoutCase{"Minutes", "[#2089b0 1.2MiB/4.5MiB(26%) CN:16 DL:1.2MiB ETA:3m12s]", 192},
        ReadoutCase{"Hours", "[#2089b0 1.2MiB/4.5GiB(0%) CN:16 DL:1.2MiB ETA:1h2m3s]", 3723},
        ReadoutCase{"Seconds", "[#2089b0 4.4MiB/4.5MiB(97%) CN:1 DL:1.2MiB ETA:45s]", 45},
        ReadoutCase{"LowerCase", "[#2089b0 4.4MiB/4.5MiB(97%) CN:1 DL:1.2MiB eta:45s]", 45},
        ReadoutCase{"NothingArrives", "[#2089b0 0B/4.5MiB(0%) CN:1 DL:0B]", std::nullopt},
        ReadoutCase{"Allocation", "[#2089b0 0B/4.5GiB(0%) CN:1 DL:0B] [FileAlloc:#2089b0 1.0GiB/4.5GiB(22%)]",
                    std::nullopt},
        ReadoutCase{"Checksum", "[#2089b0 4.5GiB/4.5GiB(100%) CN:0] [Checksum:#2089b0 1.2GiB/4.5GiB(26%)]",
                    std::nullopt},
        ReadoutCase{
            "LastOfSeveral",
            "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB ETA:1m]\n[#a 1.5MiB/2.0MiB(75%) CN:1 DL:2.0MiB ETA:2s]\n",
            2},
        ReadoutCase{"FollowedByALogLine",
                    "[#a 1.5MiB/2.0MiB(75%) CN:1 DL:2.0MiB ETA:2s]\n12/12 21:59:37 [\x1b[1;32mNOTICE\x1b[0m] "
                    "Download complete: /d/a\n",
                    2},
        ReadoutCase{"Garbled", "[#a 1.5MiB/2.0MiB(75%) CN:1 DL:2.0MiB ETA:soon]", std::nullopt},
        ReadoutCase{"CutBeforeItsEnd", "[#a 1.5MiB/2.0MiB(75%) CN:1 DL:2.0MiB ETA:2", 9},
        ReadoutCase{"NoReadout", "12/12 21:59:37 [NOTICE] Downloading 1 item(s)\n", 9}),
    [](const ::testing::TestParamInfo<ReadoutCase>& info) { return info.param.name; });

TEST(ReadoutTimeLeftWhenAria2HasEnded, IsLeftAsItWas) {
    ProgressMonitor monitor;
    ProgressLabels labels;
    monitor.onProgressTimer(true, "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB ETA:9s]", labels);
    // With false as the first argument, the 1s readout is not read, so the earlier 9 seconds
    // remain.
    monitor.onProgressTimer(false, "[#a 1.0MiB/2.0MiB(50%) CN:1 DL:1.0MiB ETA:1s]", labels);
    EXPECT_EQ(monitor.timeLeftSeconds(), 9);
}

}  // namespace
}  // namespace ovelin::download
