/*
 * Builds what the queue keeps about an attempt: its history record and the record that lets it be
 * continued. SettleUnfinished keeps or forgets the continuation record by whether aria2's control
 * file lies beside the partial. JobsToResume and ForgetUnfinished prune the unfinished list by
 * entry. FinishedFileIsThere checks the newest finished history record against the disk.
 */
#include "download/job_record.h"

#include <algorithm>
#include <utility>

#include "download/aria2_command.h"

namespace ovelin::download {

HistoryRecord MakeHistoryRecord(const DownloadJob& job, const JobAttempt& attempt, const JobEnding& ending,
                                std::string time) {
    HistoryRecord record;
    record.entryName = job.entryName;
    record.address = job.url;
    record.filePath = attempt.target.path;
    // A job that failed before its file was published has only the size the server stated.
    record.size = ending.outcome == JobOutcome::Finished && attempt.settled() ? ending.publishedSize
                                                                              : attempt.served.size;
    record.checksum = ending.checksum;
    record.time = std::move(time);
    record.outcome = ending.outcome;
    record.cause = ending.cause;
    return record;
}

UnfinishedJob MakeUnfinishedJob(const DownloadJob& job, const JobAttempt& attempt, UnfinishedReason reason) {
    return UnfinishedJob{job.entryName,
                         job.url,
                         attempt.target.path,
                         attempt.target.partial,
                         job.checksum ? job.checksum->hex : std::string(),
                         reason,
                         attempt.target.folder};
}

void SettleUnfinished(UnfinishedJobs& unfinished, const DownloadJob& job, const JobAttempt& attempt,
                      UnfinishedReason reason, const platform::FileSystem& fs) {
    // Before the target is settled its path is empty, so there is no record to put or remove.
    if (!attempt.settled()) return;
    // With a control file aria2 can continue the partial, so the record is put with the new
    // reason; without one it goes.
    if (fs.exists(attempt.target.partial + std::string(kControlFileSuffix))) {
        unfinished.put(MakeUnfinishedJob(job, attempt, reason));
    } else {
        unfinished.remove(attempt.target.path);
    }
}

std::vector<UnfinishedJob> JobsToResume(const std::vector<UnfinishedJob>& jobs) {
    std::vector<UnfinishedJob> resumed;
    for (const UnfinishedJob& job : jobs) {
        // The first record of each entry-and-folder pair wins: A in x, B in x, A in x keeps the
        // first two.
        const bool known = std::any_of(resumed.begin(), resumed.end(), [&](const UnfinishedJob& other) {
            return other.entryName == job.entryName && other.folder == job.folder;
        });
        if (!known) resumed.push_back(job);
    }
    return resumed;
}

void ForgetUnfinished(UnfinishedJobs& unfinished, const std::string& entryName) {
    std::vector<std::string> targets;
    for (const UnfinishedJob& known : unfinished.jobs()) {
        if (known.entryName == entryName) targets.push_back(known.targetPath);
    }
    for (const std::string& target : targets) unfinished.remove(target);
}

bool FinishedFileIsThere(const std::vector<HistoryRecord>& records, const std::string& entryName,
                         std::string downloadFolder, const platform::FileSystem& fs) {
    // Searching from the end makes the last matching record in the vector the newest.
    const auto newest = std::find_if(records.rbegin(), records.rend(), [&](const HistoryRecord& record) {
        return record.outcome == JobOutcome::Finished && record.entryName == entryName;
    });
    // A failed checksum, or a record without a size, means the file cannot be vouched for.
    if (newest == records.rend() || newest->checksum == ChecksumResult::Failed || !newest->size) return false;
    const char separator = fs.separator();
    if (downloadFolder.empty()) return false;
    // The separator is appended so that folder "D:\dl" does not match a file in "D:\dl2".
    if (downloadFolder.back() != separator) downloadFolder += separator;
    if (!newest->filePath.starts_with(downloadFolder)) return false;
    // A missing file gives no size and fails, as does one truncated or replaced since.
    return fs.fileSize(newest->filePath) == newest->size;
}

}  // namespace ovelin::download
