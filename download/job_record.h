#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/download_history.h"
#include "download/download_job.h"
#include "download/job_attempt.h"
#include "download/unfinished_jobs.h"
#include "platform/file_system.h"

namespace ovelin::download {

// What the queue remembers beyond one run of the program; either may be absent (tests, a data
// folder that cannot exist).
struct DownloadMemory {
    DownloadHistory* history = nullptr;    // every finished, failed and cancelled job is appended
    UnfinishedJobs* unfinished = nullptr;  // jobs whose partial is kept: put when aria2 starts,
                                           // removed when the job ends for good
};

// How an attempt at a job ended, as its history record tells it.
struct JobEnding {
    JobOutcome outcome = JobOutcome::Finished;
    std::string cause;  // what the user was told, for a failure or a cancel
    ChecksumResult checksum = ChecksumResult::NotChecked;
    // The published file's size, read when it finished; otherwise the size the server stated.
    std::optional<std::uint64_t> publishedSize;
};

// The history's record of an attempt that ended at `time` (see UtcTimestamp).
HistoryRecord MakeHistoryRecord(const DownloadJob& job, const JobAttempt& attempt, const JobEnding& ending,
                                std::string time);

// The record that lets a later run continue the attempt's partial, in the folder where it lies.
UnfinishedJob MakeUnfinishedJob(const DownloadJob& job, const JobAttempt& attempt, UnfinishedReason reason);

// The attempt stays among the unfinished jobs (with `reason`) while aria2's control file beside its
// partial says it can be continued; otherwise it is forgotten. Nothing before its target is settled.
void SettleUnfinished(UnfinishedJobs& unfinished, const DownloadJob& job, const JobAttempt& attempt,
                      UnfinishedReason reason, const platform::FileSystem& fs);
// The jobs to continue, in the order they were remembered, one per entry and folder: a continued
// job's target follows the entry as the catalogue has it now, so two records of one entry in one
// folder (its "File" changed between them) are one job, and its start drops the stale record.
std::vector<UnfinishedJob> JobsToResume(const std::vector<UnfinishedJob>& jobs);
// Forgets every unfinished job of the entry.
void ForgetUnfinished(UnfinishedJobs& unfinished, const std::string& entryName);

// The entry's file is in `downloadFolder` and is what was downloaded: the newest finished download
// of the entry among `records` names a file below that folder that is there with the size it had,
// verified by its checksum or complete without one. Failed attempts never harm its file.
bool FinishedFileIsThere(const std::vector<HistoryRecord>& records, const std::string& entryName,
                         std::string downloadFolder, const platform::FileSystem& fs);

}  // namespace ovelin::download
