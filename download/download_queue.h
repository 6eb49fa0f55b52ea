#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ini_file.h"
#include "download/aria2_command.h"
#include "download/checksum_verifier.h"
#include "download/download_job.h"
#include "download/download_reporter.h"
#include "download/job_runner.h"
#include "download/launcher.h"
#include "download/progress_monitor.h"
#include "download/size_query.h"
#include "download/url_resolver.h"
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

// Turns requests into jobs and runs them one after another through aria2, as a state machine
// driven by the runner's "ended" event, the checksum verifier's "finished" event and the closing of
// message boxes.
class DownloadQueue {
  public:
    enum class Finishing { Single, Batch };

    // With a `sizeQuery`, every job first learns its file's size and fails at once when the
    // download folder's volume cannot hold it; without one, aria2 finds that out by itself.
    DownloadQueue(DownloadEnvironment environment, JobRunner& runner, ChecksumVerifier& verifier,
                  DownloadReporter& reporter, const ProgressMonitor& monitor, SizeQuery* sizeQuery = nullptr);

    // A tile's button: downloads one entry. Ignored while another request runs.
    void StartSingleDownload(const std::string& entryName);
    // The download button of the check list: downloads the ticked entries in row order.
    // Ignored while another request runs.
    void StartBatchDownload(const std::vector<std::string>& tickedEntryNames);

    // Stops the running request without asking: the running aria2 is ended the polite way (its
    // partial and control file stay for the next attempt), the rest of a batch is dropped, no
    // failure is reported, and the catalogue page returns with "已取消下载".
    void Cancel();

    bool isRunning() const { return m_running; }
    const JobQueue& jobs() const { return m_env.jobs; }

    // The failure message for one job (free space of the download folder's volume decides).
    std::string failureText(const DownloadJob& job, bool checksumFailed) const;
    // A finished file whose checksum could not be checked or did not match.
    static std::string checksumFailureText(const DownloadJob& job, const platform::FileDigest& digest);

  private:
    void ProcessJobQueue(Finishing finishing);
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
    void ReportFailedJob(const std::string& text);
    void finishQueue();
    void reportEnd(RequestOutcome outcome, const std::string& text);
    DownloadJob makeJob(const std::string& entryName, const EntrySource& source) const;
    std::string readEntry(const std::string& entryName, std::string_view key) const;

    DownloadEnvironment m_env;
    JobRunner& m_runner;
    ChecksumVerifier& m_verifier;
    DownloadReporter& m_reporter;
    const ProgressMonitor& m_monitor;
    SizeQuery* m_sizeQuery;

    // What the running request waits for.
    enum class Phase { Idle, Sizing, Aria2, Verifying, Message };
    Phase m_phase = Phase::Idle;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_failed = false;
    bool m_endReported = false;  // requestEnded already told for the running request
    std::string m_lastFailure;
    Finishing m_finishing = Finishing::Single;
    std::size_t m_index = 0;
    std::string m_target;                 // the running job's full target path, its published name
    std::string m_partial;                // where aria2 writes it until it is complete and verified
    std::optional<Aria2Output> m_output;  // the temporary name's --dir and -o
    platform::ServedFile m_served;        // what the size check learned about the served file
    bool m_alreadyThere = false;          // the target already held the verified file
    std::vector<std::pair<std::string, std::string>> m_takenTargets;  // earlier jobs' targets and entries
    std::string m_folder;                 // the download folder, aria2's working folder
    bool m_continued = false;             // aria2 continues a kept partial
    bool m_restarted = false;             // the kept partial was rejected and the download began afresh
    std::string m_singleName;             // single finishing: the entry and its arguments
    std::string m_singleParameter;
    std::string m_singleTarget;
};

}  // namespace ovelin::download
