#include "download/download_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/linux/linux_file_system.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_dir.h"

namespace ovelin::download {
namespace {

using testing::TempDir;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<HistoryRecord> sampleRecords() {
    return {
        {"Windows 11 \"专业版\"\t64位", "http://127.0.0.1:8080/a b.iso", "/home/u/下载/win11.iso",
         5368709120ULL, ChecksumResult::Passed, "2026-12-13T07:05:09Z", JobOutcome::Finished, ""},
        {"Ubuntu\\24.04", "http://h/u.iso", "/d/u.iso", std::nullopt, ChecksumResult::NotChecked,
         "2026-12-13T07:06:00Z", JobOutcome::Failed, "Ubuntu 下载失败,请重试！\r\n可能原因:"},
        {"Tools", "http://h/t.zip", "/d/t.zip", 0ULL, ChecksumResult::Failed, "2026-12-13T07:07:00Z",
         JobOutcome::Cancelled, "已取消下载"},
    };
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class DownloadHistoryTest : public ::testing::Test {
  protected:
    platform::LinuxFileSystem m_fs;
    TempDir m_dir;
    // The data folder does not exist yet, as on a first start.
    std::string m_path = m_dir.file("data/ovelin-store/history.jsonl");
};

TEST_F(DownloadHistoryTest, RecordsSurviveARestartInTheirOrder) {
    {
        DownloadHistory history(m_fs, m_path);
        EXPECT_FALSE(history.open());
        EXPECT_TRUE(history.records().empty());
        for (const HistoryRecord& record : sampleRecords()) EXPECT_TRUE(history.append(record));
        EXPECT_EQ(history.records(), sampleRecords());
    }
    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    EXPECT_EQ(restarted.records(), sampleRecords());
    // One line a record.
    const std::string bytes = readBytes(m_path);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
}

TEST_F(DownloadHistoryTest, RemovingARecordKeepsTheOthersAndWhatAnotherProgramAdded) {
    DownloadHistory history(m_fs, m_path);
    ASSERT_FALSE(history.open());
    const std::vector<HistoryRecord> records = sampleRecords();
    history.append(records[0]);
    history.append(records[1]);
    // Another running copy of the program adds a record meanwhile.
    DownloadHistory other(m_fs, m_path);
    ASSERT_FALSE(other.open());
    other.append(records[2]);

    EXPECT_TRUE(history.remove(records[1]));
    EXPECT_FALSE(history.remove(records[1]));
    EXPECT_EQ(history.records(), (std::vector<HistoryRecord>{records[0], records[2]}));
    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    EXPECT_EQ(restarted.records(), (std::vector<HistoryRecord>{records[0], records[2]}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("data/ovelin-store")))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"history.jsonl", "history.jsonl.lock"}));
}

// Other local users may not read what was downloaded from where: the file is made private and
// stays so when it is rewritten.
TEST_F(DownloadHistoryTest, TheHistoryStaysPrivateWhenItIsRewritten) {
    const std::vector<HistoryRecord> records = sampleRecords();
    DownloadHistory history(m_fs, m_path);
    ASSERT_FALSE(history.open());
    ASSERT_TRUE(history.append(records[0]));
    ASSERT_TRUE(history.append(records[1]));
    EXPECT_EQ(modeOf(m_path), 0600u);
    ASSERT_TRUE(history.remove(records[0]));
    EXPECT_EQ(modeOf(m_path), 0600u);
    // A history that was started anew (a damaged one kept aside) is private as well.
    writeBytes(m_path, "damaged\n");
    DownloadHistory reopened(m_fs, m_path);
    EXPECT_TRUE(reopened.open());
    EXPECT_EQ(modeOf(m_path), 0600u);
}

HistoryRecord recordNumbered(const std::string& owner, int n) {
    HistoryRecord record = sampleRecords()[0];
    record.entryName = owner + "-" + std::to_string(n);
    return record;
}

// A command adds records while a window removes some: neither drops the other's.
TEST_F(DownloadHistoryTest, RecordsAddedWhileAnotherProcessRemovesAreKept) {
    // The window's rewrites reach the disk one after another; few enough that the commands never
    // wait for the lock as long as StateFile::kLockWait on a busy machine.
    constexpr int kRemoved = 16;
    constexpr int kRecords = 40;
    DownloadHistory window(m_fs, m_path);
    ASSERT_FALSE(window.open());
    for (int n = 0; n < kRemoved; ++n) ASSERT_TRUE(window.append(recordNumbered("window", n)));
    std::vector<std::unique_ptr<testing::ForkedChild>> commands;
    for (int p = 0; p < 2; ++p) {
        commands.push_back(std::make_unique<testing::ForkedChild>([&, p](const testing::ForkedChild::Ready&) {
            platform::LinuxFileSystem fs;
            DownloadHistory history(fs, m_path);
            if (history.open()) return 2;
            for (int n = 0; n < kRecords; ++n) {
                if (!history.append(recordNumbered("command" + std::to_string(p), n))) return 3;
            }
            return 0;
        }));
    }
    for (int n = 0; n < kRemoved; ++n) EXPECT_TRUE(window.remove(recordNumbered("window", n))) << n;
    for (auto& command : commands) EXPECT_EQ(command->wait(), 0) << "2: open, 3: append failed";

    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    std::vector<std::string> names;
    for (const HistoryRecord& record : restarted.records()) names.push_back(record.entryName);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int p = 0; p < 2; ++p) {
        for (int n = 0; n < kRecords; ++n)
            expected.push_back(recordNumbered("command" + std::to_string(p), n).entryName);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// A lock file that cannot serve: the user is told once why, the records are listed, and nothing
// is written, kept aside or removed.
TEST_F(DownloadHistoryTest, ALockThatCannotBeTakenIsReportedAndNothingIsChanged) {
    const std::vector<HistoryRecord> records = sampleRecords();
    const std::string bytes = DownloadHistory::toLine(records[0]);
    writeBytes(m_path, bytes);
    std::filesystem::create_directories(m_path + ".lock/inside");
    DownloadHistory history(m_fs, m_path);
    const StateFileProblem problem = history.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, "");
    EXPECT_EQ(problem.lockError, m_path + ".lock: a folder, not a lock file");
    EXPECT_EQ(history.records(), std::vector<HistoryRecord>{records[0]});
    EXPECT_FALSE(history.append(records[1]));
    EXPECT_FALSE(history.remove(records[0]));
    EXPECT_EQ(readBytes(m_path), bytes);
    EXPECT_FALSE(std::filesystem::exists(m_path + ".bad"));
    EXPECT_TRUE(std::filesystem::is_directory(m_path + ".lock/inside"));
}

// A whole last record whose newline never made it: nothing to report, and the next record gets
// a line of its own.
TEST_F(DownloadHistoryTest, ALastRecordWithoutItsNewlineIsKept) {
    const std::vector<HistoryRecord> records = sampleRecords();
    std::string line = DownloadHistory::toLine(records[0]);
    line.pop_back();
    writeBytes(m_path, line);
    DownloadHistory history(m_fs, m_path);
    EXPECT_FALSE(history.open());
    EXPECT_TRUE(history.append(records[1]));
    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    EXPECT_EQ(restarted.records(), (std::vector<HistoryRecord>{records[0], records[1]}));
}

struct BadHistoryCase {
    const char* name;
    std::string bytes;     // the file as found
    std::size_t readable;  // records of sampleRecords() that can still be read
};

class BadHistory : public DownloadHistoryTest, public ::testing::WithParamInterface<BadHistoryCase> {};

// The program goes on: it says so once, keeps the file as it was beside a new one that holds
// every record that could be read, and touches nothing else in the folder.
TEST_P(BadHistory, IsKeptAsideAndANewOneStarted) {
    const BadHistoryCase& c = GetParam();
    writeBytes(m_path, c.bytes);
    const std::string neighbour = m_dir.file("data/ovelin-store/win11.iso");
    writeBytes(neighbour, "image");

    DownloadHistory history(m_fs, m_path);
    const StateFileProblem problem = history.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, m_path + ".bad");
    EXPECT_EQ(readBytes(m_path + ".bad"), c.bytes);
    const std::vector<HistoryRecord> all = sampleRecords();
    const std::vector<HistoryRecord> readable(all.begin(), all.begin() + static_cast<long>(c.readable));
    EXPECT_EQ(history.records(), readable);
    EXPECT_TRUE(history.append(all[2]));

    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open()) << "said once only";
    std::vector<HistoryRecord> expected = readable;
    expected.push_back(all[2]);
    EXPECT_EQ(restarted.records(), expected);
    EXPECT_EQ(readBytes(neighbour), "image");
}

std::string firstTwoLines() {
    return DownloadHistory::toLine(sampleRecords()[0]) + DownloadHistory::toLine(sampleRecords()[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHistory,
    ::testing::Values(BadHistoryCase{"NotJson", "this is not a history\n", 0},
                      BadHistoryCase{"CutOffInItsLastLine", firstTwoLines() + R"({"v":1,"time":"2026-12-)",
                                     2},
                      BadHistoryCase{"DamagedInTheMiddle",
                                     DownloadHistory::toLine(sampleRecords()[0]) + "\x01\xff garbage\n" +
                                         DownloadHistory::toLine(sampleRecords()[1]),
                                     2},
                      BadHistoryCase{"FromANewerVersion",
                                     R"({"v":2,"time":"2027-01-01T00:00:00Z","outcome":"finished"})"
                                     "\n",
                                     0},
                      BadHistoryCase{"NotARecord", "[1,2,3]\n", 0},
                      BadHistoryCase{"WrongTypes",
                                     R"({"v":1,"entry":5,"outcome":"finished"})"
                                     "\n",
                                     0},
                      BadHistoryCase{"UnknownOutcome",
                                     R"({"v":1,"entry":"a","outcome":"exploded"})"
                                     "\n",
                                     0},
                      BadHistoryCase{"NegativeSize",
                                     R"({"v":1,"entry":"a","outcome":"failed","size":-1})"
                                     "\n",
                                     0}),
    [](const ::testing::TestParamInfo<BadHistoryCase>& info) { return info.param.name; });

// Something that is not a file where the history belongs: kept aside like a damaged file.
TEST_F(DownloadHistoryTest, AFolderInPlaceOfTheFileIsKeptAside) {
    std::filesystem::create_directories(m_path + "/inside");
    DownloadHistory history(m_fs, m_path);
    const StateFileProblem problem = history.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, m_path + ".bad");
    EXPECT_TRUE(std::filesystem::is_directory(m_path + ".bad/inside"));
    EXPECT_TRUE(history.append(sampleRecords()[0]));
    DownloadHistory restarted(m_fs, m_path);
    EXPECT_FALSE(restarted.open());
    EXPECT_EQ(restarted.records().size(), 1u);
}

// The data folder cannot be made (a file stands where it belongs): the program still starts, is
// told once, and lists what it records for this run.
TEST_F(DownloadHistoryTest, AHistoryThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    writeBytes(m_dir.file("data/ovelin-store"), "a file, not a folder");
    DownloadHistory history(m_fs, m_path);
    const StateFileProblem problem = history.open();
    EXPECT_TRUE(problem.unreadable);
    EXPECT_EQ(problem.keptAside, "");
    EXPECT_FALSE(history.append(sampleRecords()[0]));
    EXPECT_EQ(history.records().size(), 1u);
    EXPECT_FALSE(history.remove(sampleRecords()[0]));
    EXPECT_EQ(readBytes(m_dir.file("data/ovelin-store")), "a file, not a folder");
}

TEST(UtcTimestamp, IsIso8601ToTheSecond) {
    using namespace std::chrono;
    const sys_time<milliseconds> time = sys_days{2026y / December / 3} + 7h + 5min + 9s + 999ms;
    EXPECT_EQ(UtcTimestamp(time_point_cast<system_clock::duration>(time)), "2026-12-03T07:05:09Z");
}

}  // namespace
}  // namespace ovelin::download
