#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/ini_file.h"
#include "catalogue/url_resolver.h"
#include "download/aria2_command.h"
#include "download/checksum_verifier.h"
#include "download/download_history.h"
#include "download/download_job.h"
#include "download/download_reporter.h"
#include "download/job_runner.h"
#include "download/launcher.h"
#include "download/progress_monitor.h"
#include "download/size_query.h"
#include "download/unfinished_jobs.h"
#include "platform/file_system.h"
#include "platform/system_info.h"
#include "platform/volumes.h"

namespace ovelin::download {

// What the queue needs from the rest of the program.
struct DownloadEnvironment {
    std::string catalogueCopy;                 // the catalogue copy "dir.dll" in the work folder
    std::string aria2Executable;               // the aria2 copy in the work folder
    std::function<std::string()> downloadDir;  // the current download folder
    const platform::SystemInfo& system;
    platform::FileSystem& fileSystem;
    const platform::Volumes& volumes;
    Launcher& launcher;
    catalogue::IniFile& ini;  // the process's INI reader, for the catalogue copy
    JobQueue& jobs;           // the process-wide queue of the current request
};

// What the queue remembers beyond one run of the program; either may be absent (tests, a
// data folder that cannot exist).
struct DownloadMemory {
    DownloadHistory* history = nullptr;    // every finished, failed and cancelled job is appended
    UnfinishedJobs* unfinished = nullptr;  // jobs whose partial is kept: put when aria2 starts,
                                           // removed when the job ends for good
};

// Turns requests into jobs and runs them one after another through aria2, as a state machine
// driven by the runner's "ended" event, the checksum verifier's "finished" event and the closing of
// message boxes.
//
// A request that arrives while another runs is deferred: its jobs are appended to the running
// queue (an entry already running or waiting is not added twice) and run after what is there.
// Everything here runs on one thread (the window's); the queries are cheap enough for every
// progress tick.
class DownloadQueue {
  public:
    enum class Finishing { Single, Batch };

    // With a `sizeQuery`, every job first learns its file's size and fails at once when the
    // download folder's volume cannot hold it; without one, aria2 finds that out by itself.
    DownloadQueue(DownloadEnvironment environment, JobRunner& runner, ChecksumVerifier& verifier,
                  DownloadReporter& reporter, const ProgressMonitor& monitor, SizeQuery* sizeQuery = nullptr,
                  DownloadMemory memory = {});

    // A tile's button: downloads one entry. While a request runs, the entry is appended to it.
    void StartSingleDownload(const std::string& entryName);
    // The download button of the check list: downloads the ticked entries in row order. While a
    // request runs, the entries are appended to it.
    void StartBatchDownload(const std::vector<std::string>& tickedEntryNames);
    // Queues every remembered unfinished job (see unfinished()), in the order they were
    // remembered, continuing each partial in the folder where it lies. An entry that is no longer
    // in the catalogue fails with a clear message when its turn comes; the others go on. Returns
    // how many jobs were queued.
    std::size_t ResumeUnfinished();
    // Runs a failed job (see DownloadReporter::jobFailed) again: the same address, file and
    // folder, its kept partial continued where aria2 kept one. Called while that job's failure
    // message is open (from jobFailed or the message's "重试"), the job runs again right after the
    // message is closed, before the jobs that wait, and the request ends as if it had not failed;
    // called later, it is a new request (deferred while another runs). An entry whose failed job
    // is not known in this run is downloaded as a tile's button would.
    void Retry(const std::string& entryName);

    // Stops the running request without asking: the running aria2 is ended the polite way (its
    // partial and control file stay for the next attempt), the waiting jobs are dropped, no
    // failure is reported, and the catalogue page returns with "已取消下载" (with
    // ",另有 N 个等待中的下载已移除" when N waiting jobs were dropped).
    void Cancel();

    // Pause is offered only while aria2 downloads (canPause()): aria2 is stopped the way Cancel
    // stops it, its partial and control file are kept, and the job stays current, paused; the
    // request goes on running and nothing else starts. While the size is learned or a checksum
    // is checked, Pause() does nothing and returns false.
    bool canPause() const;
    bool Pause();
    // Continues the paused job: its size is learned again and aria2 continues the kept partial
    // from its control file (a range request). A Resume() while aria2 is still stopping takes
    // effect once it has.
    void Resume();
    // True from Pause() until Resume().
    bool isPaused() const { return m_paused || (m_pausing && !m_resumeAfterPause); }

    bool isRunning() const { return m_running; }
    // Every job of the current (or last) request, done, running and waiting, in order.
    const JobQueue& jobs() const { return m_env.jobs; }

    // The queue as the download page shows it. Position is 1-based among the request's jobs
    // (done, current, waiting); 0 and an empty text when no request runs.
    std::size_t currentPosition() const;
    std::size_t jobCount() const;
    // The current job's entry; empty when no request runs.
    std::string currentEntry() const;
    // "第 1 个,共 3 个"; empty when no request runs.
    std::string positionText() const;
    static std::string PositionText(std::size_t position, std::size_t total);
    // The entries waiting after the current job, in the order they will run.
    std::vector<std::string> waitingEntries() const;
    // Takes a waiting entry out of the queue; false when it is not waiting (the current job is
    // ended with Cancel()).
    bool removeWaiting(const std::string& entryName);

    // The entry's file is in the download folder and is what was downloaded: the newest finished
    // download of the entry in the history names a file below the current download folder that
    // is there with the size it had, verified by its checksum or complete without one.
    bool isDownloaded(const std::string& entryName) const;

    const DownloadHistory* history() const { return m_memory.history; }
    const UnfinishedJobs* unfinished() const { return m_memory.unfinished; }

    // The failure message for one job (free space of the download folder's volume decides).
    std::string failureText(const DownloadJob& job, bool checksumFailed) const;
    // A finished file whose checksum could not be checked or did not match.
    static std::string checksumFailureText(const DownloadJob& job, const platform::FileDigest& digest);

  private:
    // What the running request waits for.
    enum class Phase { Idle, Sizing, Aria2, Verifying, Message, Paused };

    void ProcessJobQueue(Finishing finishing);
    void startRequest(Finishing finishing, std::vector<DownloadJob> jobs);
    // Appends to the running request the jobs whose entries neither run nor wait.
    void defer(std::vector<DownloadJob> jobs);
    bool runsOrWaits(const std::string& entryName) const;
    void paused();
    void runNext();
    void resetNumbers();
    void existingChecked(const platform::FileDigest& digest);
    void learnSize();
    void sizeLearned(const platform::ServedFile& served);
    bool sameTarget(const std::string& a, const std::string& b) const;
    void publish();
    // The cause line when a file of `size` bytes cannot fit beside what a kept partial holds.
    std::optional<std::string> spaceShortage(std::optional<std::uint64_t> size) const;
    void beginDownload();
    void startAria2();
    void finishCancelled();
    std::string volumeName() const;
    void jobEnded(const JobResult& result);
    void checksumEnded(const platform::FileDigest& digest);
    void jobSucceeded();
    void ReportFailedJob(const std::string& text, ChecksumResult checksum = ChecksumResult::NotChecked);
    // The current job's history record, once per job.
    void recordJob(JobOutcome outcome, const std::string& cause, ChecksumResult checksum);
    // The current job stays among the unfinished ones (with `reason`) while aria2's control file
    // beside its partial says it can be continued; otherwise it is forgotten.
    void settleUnfinished(UnfinishedReason reason);
    UnfinishedJob unfinishedRecord(UnfinishedReason reason) const;
    void finishQueue();
    void reportEnd(RequestOutcome outcome, const std::string& text);
    // The entry as the catalogue copy has it now: read when a job is made and again when it
    // starts, so that a catalogue loaded meanwhile wins.
    catalogue::CatalogueEntry readEntry(const std::string& entryName) const;
    DownloadJob makeJob(const catalogue::CatalogueEntry& entry, const catalogue::EntrySource& source) const;

    DownloadEnvironment m_env;
    JobRunner& m_runner;
    ChecksumVerifier& m_verifier;
    DownloadReporter& m_reporter;
    const ProgressMonitor& m_monitor;
    SizeQuery* m_sizeQuery;

    DownloadMemory m_memory;

    Phase m_phase = Phase::Idle;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_failed = false;
    std::size_t m_failureCount = 0;  // failed jobs of the request, less those retried
    bool m_retryCurrent = false;     // the failed current job runs again when its message closes
    bool m_endReported = false;      // requestEnded already told for the running request
    bool m_pausing = false;          // aria2 was asked to stop for a pause
    bool m_paused = false;           // the current job waits for Resume()
    bool m_resumeAfterPause = false;
    bool m_jobRecorded = false;  // the current job's history record is written
    std::vector<std::pair<std::string, DownloadJob>> m_failedJobs;  // for Retry, newest last
    std::string m_lastFailure;
    Finishing m_finishing = Finishing::Single;
    std::size_t m_index = 0;
    std::string m_target;                 // the running job's full target path, its published name
    std::string m_partial;                // where aria2 writes it until it is complete and verified
    std::optional<Aria2Output> m_output;  // the temporary name's --dir and -o
    platform::ServedFile m_served;        // what the size check learned about the served file
    bool m_alreadyThere = false;          // the target already held the verified file
    std::vector<std::pair<std::string, std::string>> m_takenTargets;  // earlier jobs' targets and entries
    std::string m_folder;      // the download folder, aria2's working folder
    bool m_continued = false;  // aria2 continues a kept partial
    bool m_restarted = false;  // the kept partial was rejected and the download began afresh
    std::string m_singleName;  // single finishing: the entry and its arguments
    std::string m_singleParameter;
    std::string m_singleTarget;
};

}  // namespace ovelin::download
