#include "download/job_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"

// The records of an attempt at a job: the history's line and the unfinished job that lets a later
// run continue its partial. Paths are those of the fake drive D:.
namespace ovelin::download {
namespace {

const std::string kFolder = "D:\\OSDownload";

JobAttempt settledAttempt() {
    JobAttempt attempt;
    attempt.target = {kFolder, kFolder + "\\x.iso", kFolder + "\\x.iso.part", {kFolder + "\\", "x.iso.part"}};
    attempt.served.size = 4096;
    return attempt;
}

const DownloadJob kJob{"http://h/x.iso", "x.iso", "Win 11",
                       catalogue::ExpectedChecksum{platform::DigestAlgorithm::Md5, std::string(32, 'a')}, 1};

TEST(JobRecord, HistoryTellsHowTheAttemptEnded) {
    const struct {
        const char* name;
        bool settled;  // the target checks had settled the file
        JobEnding ending;
        std::string filePath;
        std::optional<std::uint64_t> size;
    } cases[] = {
        // The size of a finished job is the published file's, read when it finished.
        {"finished",
         true,
         {JobOutcome::Finished, "", ChecksumResult::Passed, 5000},
         kFolder + "\\x.iso",
         5000},
        {"finished, the file gone meanwhile",
         true,
         {JobOutcome::Finished, "", ChecksumResult::Passed, {}},
         kFolder + "\\x.iso",
         std::nullopt},
        // Any other ending has only the size the server stated.
        {"failed",
         true,
         {JobOutcome::Failed, "原因", ChecksumResult::Failed, 5000},
         kFolder + "\\x.iso",
         4096},
        {"cancelled",
         true,
         {JobOutcome::Cancelled, "已取消下载", ChecksumResult::NotChecked, {}},
         kFolder + "\\x.iso",
         4096},
        {"failed before the target was settled",
         false,
         {JobOutcome::Failed, "无效", ChecksumResult::NotChecked, {}},
         "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JobAttempt attempt = c.settled ? settledAttempt() : JobAttempt{};
        const HistoryRecord record = MakeHistoryRecord(kJob, attempt, c.ending, "2026-12-13T07:05:09Z");
        EXPECT_EQ(record, (HistoryRecord{"Win 11", "http://h/x.iso", c.filePath, c.size, c.ending.checksum,
                                         "2026-12-13T07:05:09Z", c.ending.outcome, c.ending.cause}));
    }
}

TEST(JobRecord, UnfinishedJobStaysOnlyWhileAria2CanContinueIt) {
    platform::FakeFileSystem files;
    files.addDrive('D');
    files.createDirectory(kFolder);
    UnfinishedJobs unfinished(files, kFolder + "\\unfinished.json");
    unfinished.open();
    const JobAttempt attempt = settledAttempt();
    const UnfinishedJob expected{"Win 11",
                                 "http://h/x.iso",
                                 kFolder + "\\x.iso",
                                 kFolder + "\\x.iso.part",
                                 std::string(32, 'a'),
                                 UnfinishedReason::Paused,
                                 kFolder};
    EXPECT_EQ(MakeUnfinishedJob(kJob, attempt, UnfinishedReason::Paused), expected);

    // Before the target is settled there is nothing to keep or to forget.
    unfinished.put(expected);
    SettleUnfinished(unfinished, kJob, JobAttempt{}, UnfinishedReason::Interrupted, files);
    EXPECT_EQ(unfinished.jobs(), std::vector<UnfinishedJob>{expected});
    // Without aria2's control file beside the partial it can never be continued.
    SettleUnfinished(unfinished, kJob, attempt, UnfinishedReason::Interrupted, files);
    EXPECT_TRUE(unfinished.jobs().empty());
    // With it, the job stays, with the reason it stopped for.
    files.writeFile(kFolder + "\\x.iso.part", "part");
    files.writeFile(kFolder + "\\x.iso.part.aria2", "control");
    SettleUnfinished(unfinished, kJob, attempt, UnfinishedReason::Cancelled, files);
    UnfinishedJob cancelled = expected;
    cancelled.reason = UnfinishedReason::Cancelled;
    EXPECT_EQ(unfinished.jobs(), std::vector<UnfinishedJob>{cancelled});

    // An entry gone from the catalogue takes every unfinished job of its own with it.
    UnfinishedJob other = expected;
    other.entryName = "Win 10";
    other.targetPath = kFolder + "\\y.iso";
    UnfinishedJob second = expected;
    second.targetPath = kFolder + "\\old\\x.iso";
    unfinished.put(other);
    unfinished.put(second);
    ForgetUnfinished(unfinished, "Win 11");
    EXPECT_EQ(unfinished.jobs(), std::vector<UnfinishedJob>{other});
}

// Two records of one entry in one folder are one job to continue (its target follows the entry as
// the catalogue has it now); the same entry in another folder, or another entry, is another job.
TEST(JobRecord, OneJobToResumePerEntryAndFolder) {
    const auto job = [](const std::string& entry, const std::string& folder, const std::string& name) {
        return UnfinishedJob{entry, "http://h/" + name,       folder + name, folder + name + ".part",
                             "",    UnfinishedReason::Paused, folder};
    };
    const std::string here = kFolder + "\\";
    const std::vector<UnfinishedJob> remembered = {
        job("E", here, "old.iso"),          job("F", here, "f.iso"),  job("E", here, "new.iso"),
        job("E", "D:\\Other\\", "old.iso"), job("F", here, "f2.iso"),
    };
    EXPECT_EQ(JobsToResume(remembered),
              (std::vector<UnfinishedJob>{remembered[0], remembered[1], remembered[3]}));
    EXPECT_EQ(JobsToResume({}), std::vector<UnfinishedJob>{});
}

TEST(JobRecord, FinishedFileIsThereWhenTheNewestFinishedDownloadStillIs) {
    platform::FakeFileSystem files;
    files.addDrive('D');
    files.createDirectory(kFolder);
    files.writeFile(kFolder + "\\x.iso", "12345");
    const auto finished = [](std::string path, std::optional<std::uint64_t> size, ChecksumResult checksum) {
        return HistoryRecord{
            "Win 11", "http://h/x.iso", std::move(path), size, checksum, "", JobOutcome::Finished, ""};
    };
    HistoryRecord failed = finished(kFolder + "\\x.iso", 3, ChecksumResult::NotChecked);
    failed.outcome = JobOutcome::Failed;
    const struct {
        const char* name;
        std::vector<HistoryRecord> records;
        std::string folder;
        bool there;
    } cases[] = {
        {"never downloaded", {}, kFolder, false},
        {"there with its size", {finished(kFolder + "\\x.iso", 5, ChecksumResult::Passed)}, kFolder, true},
        {"a folder given with its separator",
         {finished(kFolder + "\\x.iso", 5, ChecksumResult::NotChecked)},
         kFolder + "\\",
         true},
        {"a later failure harms nothing",
         {finished(kFolder + "\\x.iso", 5, ChecksumResult::Passed), failed},
         kFolder,
         true},
        {"changed since", {finished(kFolder + "\\x.iso", 4, ChecksumResult::Passed)}, kFolder, false},
        {"its checksum failed", {finished(kFolder + "\\x.iso", 5, ChecksumResult::Failed)}, kFolder, false},
        {"size unknown",
         {finished(kFolder + "\\x.iso", std::nullopt, ChecksumResult::Passed)},
         kFolder,
         false},
        {"another download folder now",
         {finished(kFolder + "\\x.iso", 5, ChecksumResult::Passed)},
         "D:\\Other",
         false},
        {"a folder whose name only begins alike",
         {finished(kFolder + "\\x.iso", 5, ChecksumResult::Passed)},
         "D:\\OSDown",
         false},
        {"the newest finished download decides",
         {finished(kFolder + "\\x.iso", 5, ChecksumResult::Passed),
          finished(kFolder + "\\gone.iso", 5, ChecksumResult::Passed)},
         kFolder,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinishedFileIsThere(c.records, "Win 11", c.folder, files), c.there);
    }
}

}  // namespace
}  // namespace ovelin::download
