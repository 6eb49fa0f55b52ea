#pragma once

#include <chrono>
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
#include "download/download_messages.h"
#include "download/download_reporter.h"
#include "download/job_attempt.h"
#include "download/job_record.h"
#include "download/job_runner.h"
#include "download/job_target.h"
#include "download/launcher.h"
#include "download/progress_monitor.h"
#include "download/retry_plan.h"
#include "download/retry_timer.h"
#include "download/size_query.h"
#include "download/target_owner.h"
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
    // Where the lock files of the targets are kept (the work folder), so that no two windows or
    // commands download into one file at once; empty: no locks (a queue alone with its folders).
    std::string targetLocks{};
    // A transport failure (see ClassifyFailure) is tried again after each of these waits in turn,
    // counted on `retryTimer`, continuing what is on disk; only after the last is it a failure.
    // Without a timer it is a failure at once.
    RetryTimer* retryTimer = nullptr;
    std::vector<std::chrono::milliseconds> retryWaits = DefaultRetryWaits();
    // The settings for aria2 for a job from an address, asked afresh for every start (a change
    // applies to the next job); empty: the defaults.
    std::function<Aria2Options(const std::string& url)> aria2Options{};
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

    // What the running request waits for. Each event (a request, Cancel, Pause, Resume, Retry, the
    // end of a step, a message closed) moves from one phase to the next; the request ends in Idle.
    enum class Phase {
        Idle,        // no request runs
        Preparing,   // between two steps of the current job: its target is checked, or a step's
                     // result acted on; lasts only while the queue itself runs
        Checking,    // the file already at the target is checked against the catalogue's checksum
        Sizing,      // the served file's size is asked for
        Aria2,       // aria2 downloads
        Waiting,     // the way to the server failed; the job is tried again once a wait has passed
        Pausing,     // aria2 was asked to stop for a pause
        Resuming,    // ... and Resume() came before it had: the job goes on once it has
        Paused,      // aria2 has stopped, its partial kept; the job waits for Resume()
        Verifying,   // the downloaded file's checksum is checked
        Message,     // the current job's failure message is open; what follows waits for it
        Retrying,    // ... and Retry() asked for that job again: it runs once the message closes
        Cancelling,  // Cancel() came: the request ends once the running step (aria2, a check, the
                     // message) has
    };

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
    // remembered, continuing each partial in the folder where it lies (one job per entry and
    // folder; see TargetOwner::claim for a record whose entry now names another file, or whose
    // folder is gone). An entry that is no longer in the catalogue fails with a clear message when
    // its turn comes; the others go on. Returns how many jobs were queued.
    std::size_t ResumeUnfinished();
    // The same for the remembered jobs whose target is one of `targetPaths` only (the "继续" of a
    // row in the list of unfinished downloads).
    std::size_t ResumeUnfinished(const std::vector<std::string>& targetPaths);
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

    // Cancels only the current job: it ends as Cancel() ends it (recorded cancelled, its partial
    // kept) and the next waiting job starts. With nothing waiting it is Cancel().
    void CancelCurrent();

    // Pause is offered only while aria2 downloads or the job waits to be tried again (canPause()):
    // aria2 is stopped the way Cancel stops it (or the wait dropped) and whatever is on disk is
    // kept. When other jobs wait, the paused job steps out of line (it is "parked", see
    // pausedEntries()) and the next one starts; otherwise it stays current, paused. While the
    // size is learned or a checksum is checked, Pause() does nothing and returns false.
    bool canPause() const { return m_phase == Phase::Aria2 || m_phase == Phase::Waiting; }
    bool Pause();
    // Continues the paused current job: its size is learned again and aria2 continues the kept
    // partial from its control file (a range request). A Resume() while aria2 is still stopping
    // takes effect once it has. It also lets a held queue (PauseAll) go on.
    void Resume();
    // True from Pause() until Resume(), and for a job the held queue has not started yet.
    bool isPaused() const { return m_phase == Phase::Pausing || m_phase == Phase::Paused; }
    // "全部暂停": the current job pauses as with Pause() and the queue holds: nothing else starts
    // until Resume() or ResumeAll(). A job that cannot pause now (a checksum check) ends its
    // step, and the job after it is held before it starts.
    void PauseAll();
    // "全部继续": every parked job goes back in line (after the current one, in the order they
    // were paused), the hold ends and a paused current job continues.
    void ResumeAll();
    // The program ends: nothing new starts, and the aria2 that the caller ends right after (the
    // polite way) is taken for a pause, so that its job is remembered paused with its partial.
    void HoldForExit();
    // True while the queue holds (PauseAll), until a Resume.
    bool isHeld() const { return m_held; }
    // The parked jobs' entries, in the order they were paused.
    std::vector<std::string> pausedEntries() const;
    // Puts a parked job back in line, right after the current job: what a user who continues one
    // paused download expects is that it comes next, without stopping the one that runs. When the
    // current job is paused itself (nothing runs), the continued job runs at once and the paused
    // current job is parked in its place. False when the entry is not parked.
    bool resumeParked(const std::string& entryName);
    // Nothing transfers or is checked: the only jobs there are paused, parked or held.
    bool onlyPaused() const { return !isRunning() || m_phase == Phase::Paused; }

    bool isRunning() const { return m_phase != Phase::Idle; }
    Phase phase() const { return m_phase; }
    // Every job of the current (or last) request, done, running and waiting, in order.
    const JobQueue& jobs() const { return m_env.jobs; }

    // The queue as the download page shows it. Position is 1-based among the request's jobs
    // (done, current, waiting); 0 and an empty text when no request runs.
    std::size_t currentPosition() const {
        return isRunning() && m_request.index < m_env.jobs.size() ? m_request.index + 1 : 0;
    }
    std::size_t jobCount() const { return isRunning() ? m_env.jobs.size() : 0; }
    // The current job's entry; empty when no request runs.
    std::string currentEntry() const {
        return currentPosition() > 0 ? currentJob().entryName : std::string();
    }
    // "第 1 个,共 3 个"; empty when no request runs.
    std::string positionText() const {
        return currentPosition() > 0 ? PositionText(currentPosition(), m_env.jobs.size()) : std::string();
    }
    // What the queue is doing with an entry, for the marks of its tile and row.
    enum class JobState { Queued, Running, Paused, Failed };
    // The state of the entry's job in this run; none when the queue neither has nor had one that
    // did not finish.
    std::optional<JobState> jobState(const std::string& entryName) const;
    // The jobs that run, are paused or wait: what the tab "正在下载" counts.
    std::size_t activeCount() const;

    // The entries waiting after the current job, in the order they will run.
    std::vector<std::string> waitingEntries() const;
    // Takes a waiting or parked entry out of the queue; false when it is neither (the current job
    // is ended with Cancel()). A parked job's partial and unfinished record stay.
    bool removeWaiting(const std::string& entryName);
    // Moves a waiting entry `delta` places towards the end (negative: towards the front), within
    // the waiting entries; false when it is not waiting or cannot move that far.
    bool moveWaiting(const std::string& entryName, int delta);

    // The entry's file is in the download folder and is what was downloaded: the newest finished
    // download of the entry in the history names a file below the current download folder that
    // is there with the size it had, verified by its checksum or complete without one.
    bool isDownloaded(const std::string& entryName) const {
        return m_memory.history != nullptr && FinishedFileIsThere(m_memory.history->records(), entryName,
                                                                  m_env.downloadDir(), m_env.fileSystem);
    }

    const DownloadHistory* history() const { return m_memory.history; }
    const UnfinishedJobs* unfinished() const { return m_memory.unfinished; }

    // The failure message for one job (free space of the download folder's volume decides).
    std::string failureText(const DownloadJob& job, bool checksumFailed) const;

  private:
    // What a request keeps beside its jobs, from its start until the next request starts.
    struct Request {
        Finishing finishing = Finishing::Single;
        std::size_t index = 0;           // the current job
        std::size_t failures = 0;        // failed jobs, less those retried
        std::string lastFailure;         // the newest failure's message
        bool endTold = false;            // requestEnded has been told
        std::vector<TakenTarget> taken;  // the targets of the jobs so far
        std::string singleName;          // single finishing: the entry and its arguments
        std::string singleParameter;
        // The jobs that failed while others waited: the queue went on, and they are told together
        // when the request ends (entry, message).
        std::vector<std::pair<std::string, std::string>> collected;
        bool cancelCurrentOnly = false;  // the running Cancel ends the current job only
    };

    // Starts a request of `jobs` or, while one runs, appends them to it.
    void request(Finishing finishing, std::vector<DownloadJob> jobs, const std::string& singleName = {});
    // Appends to the running request the jobs whose entries neither run nor wait.
    void defer(std::vector<DownloadJob> jobs);
    bool runsOrWaits(const std::string& entryName) const;
    const DownloadJob& currentJob() const { return m_env.jobs[m_request.index]; }
    // Moves to `next`; a request being cancelled stays so until it has ended.
    void enter(Phase next) {
        if (m_phase != Phase::Cancelling || next == Phase::Idle) m_phase = next;
    }
    // Ends the request when Cancel() came between two steps (from a reporter call); true then.
    bool endIfCancelled();

    void runNext();
    // A job that waits is remembered among the unfinished jobs (reason "interrupted", which every
    // reader of the list knows), with its target in its folder, so that the queue survives a
    // close or a crash; a record there already (a paused partial) stays as it is.
    void rememberWaiting(const DownloadJob& job);
    // A job taken out of the queue before it ran is forgotten again, unless a partial of it
    // lies there (aria2's control file beside it): that stays listed for a later "继续".
    void forgetWaiting(const DownloadJob& job);
    // The current job becomes current without starting: the queue holds, or only parked jobs are
    // left and the first of them waits for the user.
    void holdCurrent();
    // The paused current job steps out of line; the job after it (if any) is current then.
    void parkCurrent();
    void existingChecked(const platform::FileDigest& digest);
    void learnSize();
    void sizeLearned(const platform::ServedFile& served);
    // `sizeAsked`: the attempt's served file is the size check's answer.
    void beginDownload(bool sizeAsked);
    void startAria2();
    // Checks `path` against the current job's checksum in `phase`; `ended` gets the result.
    void startCheck(Phase phase, const std::string& path,
                    void (DownloadQueue::*ended)(const platform::FileDigest&));
    void jobEnded(const JobResult& result);
    // The way to the server failed (`cause` says how): the job waits to be tried again, or fails
    // once the waits are used up. What is on disk stays either way.
    void transportFailed(const std::string& cause);
    void waited();
    // Begins the attempt's download afresh after its kept partial proved useless, saying `why`.
    void restart(std::string_view why);
    void paused(bool resume);
    void checksumEnded(const platform::FileDigest& digest);
    void publish();
    void jobSucceeded();
    void fail(const std::string& text, ChecksumResult checksum = ChecksumResult::NotChecked);
    void messageClosed();
    void finishCancelled();
    void finishQueue();
    void reportEnd(RequestOutcome outcome, const std::string& text);
    // Starts a downloaded file ("下载后运行软件"): at once when it was verified (and, where programs
    // are signed, validly signed), otherwise once the user agrees (see RunCheck).
    void runDownloaded(const std::string& entryName, bool verified, const std::string& path,
                       const std::string& parameter);

    // The current attempt's history record, once per attempt.
    void recordJob(JobOutcome outcome, const std::string& cause, ChecksumResult checksum);
    void settleUnfinished(UnfinishedReason reason);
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
    TargetOwner m_owner{m_env.targetLocks, m_env.fileSystem, m_memory.unfinished};

    Phase m_phase = Phase::Idle;
    Request m_request;
    JobAttempt m_attempt;
    RetryPlan m_retries;
    std::vector<std::pair<std::string, DownloadJob>> m_failedJobs;  // for Retry, newest last
    std::vector<DownloadJob> m_parked;  // paused jobs out of line, in the order they were paused
    bool m_held = false;                // PauseAll: nothing new starts
    bool m_unstarted = false;           // the current job was held before its first step
};

}  // namespace ovelin::download
