#include "download/download_queue.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "catalogue/catalogue_helpers.h"
#include "catalogue/ini_file.h"
#include "catalogue/url_resolver.h"
#include "download/aria2_command.h"
#include "download/aria2_summary.h"
#include "download/attempt_files.h"
#include "download/checksum.h"
#include "download/download_messages.h"
#include "download/ending_decision.h"
#include "download/failure_cause.h"
#include "download/failure_kind.h"
#include "download/job_record.h"
#include "download/run_check.h"

namespace ovelin::download {

DownloadQueue::DownloadQueue(DownloadEnvironment environment, JobRunner& runner, ChecksumVerifier& verifier,
                             DownloadReporter& reporter, const ProgressMonitor& monitor, SizeQuery* sizeQuery,
                             DownloadMemory memory)
    : m_env(std::move(environment)),
      m_runner(runner),
      m_verifier(verifier),
      m_reporter(reporter),
      m_monitor(monitor),
      m_sizeQuery(sizeQuery),
      m_memory(memory),
      m_retries(m_env.retryTimer, m_env.retryWaits) {}

catalogue::CatalogueEntry DownloadQueue::readEntry(const std::string& entryName) const {
    return catalogue::ReadCatalogueEntry(m_env.ini, m_env.catalogueCopy, entryName);
}

DownloadJob DownloadQueue::makeJob(const catalogue::CatalogueEntry& entry,
                                   const catalogue::EntrySource& source) const {
    // The checksum that goes with the address chosen for this machine, never another one's.
    return DownloadJob{source.url, entry.file, entry.name, source.checksum, 1};
}

void DownloadQueue::StartSingleDownload(const std::string& entryName) {
    const catalogue::CatalogueEntry entry = readEntry(entryName);
    const catalogue::EntrySource source = catalogue::ResolveEntrySource(entry, m_env.system);
    if (catalogue::IsBlank(source.url)) {
        m_reporter.showMessage(std::string(kNoAddressText), MessageIcon::Error, true, {});
        return;
    }
    request(Finishing::Single, {makeJob(entry, source)}, entryName);
}

void DownloadQueue::StartBatchDownload(const std::vector<std::string>& tickedEntryNames) {
    if (tickedEntryNames.empty()) {
        m_reporter.showMessage(std::string(kNothingTickedText), MessageIcon::Warning, false, {});
        return;
    }
    std::vector<DownloadJob> jobs;
    for (const std::string& name : tickedEntryNames) {
        const catalogue::CatalogueEntry entry = readEntry(name);
        const catalogue::EntrySource source = catalogue::ResolveEntrySource(entry, m_env.system);
        if (!catalogue::IsBlank(source.url)) jobs.push_back(makeJob(entry, source));
    }
    request(Finishing::Batch, std::move(jobs));
}

std::size_t DownloadQueue::ResumeUnfinished() {
    if (m_memory.unfinished == nullptr) return 0;
    std::vector<std::string> targets;
    for (const UnfinishedJob& job : m_memory.unfinished->jobs()) targets.push_back(job.targetPath);
    return ResumeUnfinished(targets);
}

std::size_t DownloadQueue::ResumeUnfinished(const std::vector<std::string>& targetPaths) {
    if (m_memory.unfinished == nullptr) {
        return 0;
    }
    std::vector<UnfinishedJob> chosen;
    for (const UnfinishedJob& job : m_memory.unfinished->jobs()) {
        if (std::find(targetPaths.begin(), targetPaths.end(), job.targetPath) != targetPaths.end()) {
            chosen.push_back(job);
        }
    }
    std::vector<DownloadJob> jobs;
    for (const UnfinishedJob& unfinished : JobsToResume(chosen)) {
        const catalogue::CatalogueEntry entry = readEntry(unfinished.entryName);
        const catalogue::EntrySource source = catalogue::ResolveEntrySource(entry, m_env.system);
        // An entry gone from the catalogue keeps its place and fails clearly when its turn comes.
        DownloadJob job = catalogue::IsBlank(source.url)
                              ? DownloadJob{unfinished.address, {}, unfinished.entryName, {}, 1, {}}
                              : makeJob(entry, source);
        job.folder = unfinished.folder;
        jobs.push_back(std::move(job));
    }
    const std::size_t count = jobs.size();
    if (count > 0 || isRunning()) request(Finishing::Batch, std::move(jobs));
    return count;
}

void DownloadQueue::Retry(const std::string& entryName) {
    // Asked while the job's failure message is open: it runs again once the message is closed.
    if ((m_phase == Phase::Message || m_phase == Phase::Retrying) && currentJob().entryName == entryName) {
        m_phase = Phase::Retrying;
        m_request.endTold = false;
        m_reporter.queueChanged();
        return;
    }
    const auto failed = std::find_if(m_failedJobs.rbegin(), m_failedJobs.rend(),
                                     [&](const auto& known) { return known.first == entryName; });
    if (failed == m_failedJobs.rend()) {
        StartSingleDownload(entryName);
        return;
    }
    request(Finishing::Single, {failed->second}, entryName);
}

void DownloadQueue::request(Finishing finishing, std::vector<DownloadJob> jobs,
                            const std::string& singleName) {
    // A request made while another runs waits behind it; it never replaces it.
    if (isRunning()) {
        defer(std::move(jobs));
        return;
    }
    m_env.jobs = std::move(jobs);
    m_request = Request{};
    m_parked.clear();
    m_held = false;
    m_unstarted = false;
    m_request.finishing = finishing;
    if (finishing == Finishing::Single) {
        m_request.singleName = singleName;
        m_request.singleParameter = readEntry(singleName).parameter;
    }
    for (const DownloadJob& job : m_env.jobs) rememberWaiting(job);
    m_reporter.requestStarted(m_env.downloadDir());
    if (m_env.jobs.empty()) {
        m_reporter.requestStopped();
        m_reporter.showMessage(std::string(kNoJobsText), MessageIcon::Error, true, {});
        return;
    }
    runNext();
}

bool DownloadQueue::runsOrWaits(const std::string& entryName) const {
    for (std::size_t i = m_request.index; i < m_env.jobs.size(); ++i) {
        if (m_env.jobs[i].entryName == entryName) return true;
    }
    return false;
}

void DownloadQueue::defer(std::vector<DownloadJob> jobs) {
    std::size_t firstAdded = 0;
    for (DownloadJob& job : jobs) {
        if (runsOrWaits(job.entryName)) continue;
        // A parked job asked for again goes back in line rather than twice.
        std::erase_if(m_parked, [&](const DownloadJob& parked) { return parked.entryName == job.entryName; });
        rememberWaiting(job);
        m_env.jobs.push_back(std::move(job));
        if (firstAdded == 0) firstAdded = m_env.jobs.size();
    }
    if (firstAdded == 0) return;
    // More than one job now: each file is started as it arrives, and the request closes with the
    // batch's message. A failure of the job that was the last one no longer ends the request.
    m_request.finishing = Finishing::Batch;
    m_request.endTold = false;
    m_reporter.queueChanged();
    m_reporter.requestQueued(firstAdded);
}

bool DownloadQueue::endIfCancelled() {
    if (m_phase != Phase::Cancelling) return false;
    finishCancelled();
    return true;
}

void DownloadQueue::runNext() {
    if (m_request.index >= m_env.jobs.size()) {
        if (m_parked.empty()) {
            finishQueue();
            return;
        }
        // Only paused jobs are left: the first of them is current again and waits for "继续";
        // the request has not ended while it could still be continued.
        m_env.jobs.push_back(m_parked.front());
        m_parked.erase(m_parked.begin());
        holdCurrent();
        return;
    }
    if (m_held) {
        holdCurrent();
        return;
    }
    m_unstarted = false;
    enter(Phase::Preparing);
    m_attempt = JobAttempt{};
    m_retries.reset();
    const DownloadJob job = currentJob();  // the reporter may add jobs meanwhile
    m_reporter.jobStarted(job.entryName);
    m_reporter.queueChanged();

    // The catalogue may have been loaded again since the job was queued.
    if (catalogue::IsBlank(catalogue::ResolveEntrySource(readEntry(job.entryName), m_env.system).url)) {
        if (m_memory.unfinished != nullptr) ForgetUnfinished(*m_memory.unfinished, job.entryName);
        fail(EntryGoneText(job.entryName));
        return;
    }
    const TargetCheck check = m_owner.claim(job, m_env.downloadDir(), m_request.taken);
    if (!check.target) {
        fail(check.failure);
        return;
    }
    m_request.taken.push_back({check.target->path, job.entryName});
    m_attempt.target = *check.target;
    m_reporter.progressStarted();
    if (!check.failure.empty()) {
        m_reporter.progressStopped();
        fail(failureText(job, false) + "\r\n" + check.failure);
        return;
    }
    if (endIfCancelled()) return;
    // A complete file already at the target that matches the catalogue's checksum is the published
    // file: it is kept as it is, nothing is downloaded.
    if (job.checksum && m_env.fileSystem.fileSize(m_attempt.target.path)) {
        startCheck(Phase::Checking, m_attempt.target.path, &DownloadQueue::existingChecked);
        return;
    }
    learnSize();
}

void DownloadQueue::rememberWaiting(const DownloadJob& job) {
    if (m_memory.unfinished == nullptr) return;
    const std::string folder = job.folder.empty() ? m_env.downloadDir() : job.folder;
    const TargetCheck check = CheckJobTarget(job, folder, m_env.fileSystem, {});
    if (!check.target) return;
    // A record of the entry in that folder (a paused partial, whatever its target's spelling) is
    // the job's own: a second one would make the job's start drop the first with its partial.
    const char separator = m_env.fileSystem.separator();
    const auto bare = [separator](std::string_view path) {
        while (path.size() > 1 && path.back() == separator) path.remove_suffix(1);
        return path;
    };
    const auto& known = m_memory.unfinished->jobs();
    if (std::any_of(known.begin(), known.end(), [&](const UnfinishedJob& record) {
            return IsSamePath(record.targetPath, check.target->path, separator) ||
                   (record.entryName == job.entryName &&
                    IsSamePath(bare(record.folder), bare(check.target->folder), separator));
        })) {
        return;
    }
    m_memory.unfinished->put(UnfinishedJob{job.entryName, job.url, check.target->path, check.target->partial,
                                           job.checksum ? job.checksum->hex : std::string(),
                                           UnfinishedReason::Interrupted, check.target->folder});
}

void DownloadQueue::forgetWaiting(const DownloadJob& job) {
    if (m_memory.unfinished == nullptr) return;
    const std::string folder = job.folder.empty() ? m_env.downloadDir() : job.folder;
    const TargetCheck check = CheckJobTarget(job, folder, m_env.fileSystem, {});
    if (!check.target || m_env.fileSystem.exists(check.target->partial + std::string(kControlFileSuffix)))
        return;
    m_memory.unfinished->remove(check.target->path);
}

void DownloadQueue::holdCurrent() {
    m_phase = Phase::Paused;
    m_unstarted = true;
    m_attempt = JobAttempt{};
    m_reporter.jobStarted(currentJob().entryName);
    m_reporter.jobPaused();
    m_reporter.queueChanged();
}

void DownloadQueue::parkCurrent() {
    m_owner.release();  // another window may take the target while the job is out of line
    const DownloadJob job = currentJob();
    std::erase_if(m_request.taken,
                  [&](const TakenTarget& taken) { return taken.entryName == job.entryName; });
    m_parked.push_back(job);
    m_env.jobs.erase(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(m_request.index));
    m_unstarted = false;
    enter(Phase::Preparing);
}

void DownloadQueue::existingChecked(const platform::FileDigest& digest) {
    if (endIfCancelled()) return;  // the file found there is not this attempt's: it stays as it is
    m_phase = Phase::Preparing;
    if (digest.status == platform::FileDigest::Status::Ok && digest.hex == currentJob().checksum->hex) {
        // A partial of an earlier attempt beside it is of no use any more.
        RemoveJobFiles(m_attempt.target.partial, m_env.fileSystem);
        m_attempt.alreadyThere = true;
        m_reporter.showOutputChunk(ChecksumReadout(digest.size, digest.size));
        jobSucceeded();
        return;
    }
    learnSize();
}

void DownloadQueue::learnSize() {
    if (endIfCancelled()) return;
    m_attempt.served = {};
    if (m_sizeQuery == nullptr) {
        beginDownload(false);
        return;
    }
    // The answer comes from the event loop.
    m_phase = Phase::Sizing;
    m_sizeQuery->start(currentJob().url, [this](const platform::ServedFile& served) { sizeLearned(served); });
}

void DownloadQueue::sizeLearned(const platform::ServedFile& served) {
    m_phase = Phase::Preparing;
    m_attempt.served = served;
    // A file that cannot fit fails before anything is written.
    if (const std::optional<std::string> shortage =
            SpaceShortage(served.size, m_attempt.target, m_env.volumes, m_env.fileSystem)) {
        m_reporter.progressStopped();
        fail(NoSpaceText(VolumeNameOf(m_env.volumes, m_env.downloadDir(), m_env.fileSystem.separator())) +
             "\r\n" + *shortage);
        return;
    }
    beginDownload(true);
}

void DownloadQueue::beginDownload(bool sizeAsked) {
    const AttemptStart start = PrepareAttemptFiles(m_attempt.target, m_attempt.served, sizeAsked,
                                                   currentJob().checksum.has_value(), m_env.fileSystem);
    if (start == AttemptStart::Unanswered) {
        transportFailed(std::string(kNoAnswerCause));
        return;
    }
    m_attempt.continued = start == AttemptStart::Continued || start == AttemptStart::Unconfirmed;
    m_attempt.unconfirmed = start == AttemptStart::Unconfirmed;
    m_attempt.restarted = false;
    if (start == AttemptStart::Unconfirmable) m_reporter.jobNotice(std::string(kUnconfirmableRestartText));
    startAria2();
}

void DownloadQueue::startAria2() {
    m_phase = Phase::Aria2;
    // Remembered before aria2 writes anything, so that a crash or a close leaves it listed.
    if (m_memory.unfinished != nullptr) {
        m_memory.unfinished->put(MakeUnfinishedJob(currentJob(), m_attempt, UnfinishedReason::Interrupted));
    }
    const Aria2Options options = m_env.aria2Options ? m_env.aria2Options(currentJob().url) : Aria2Options{};
    m_attempt.viaProxy = !options.proxy.empty();
    m_runner.start(
        // aria2 runs in the download folder itself: the target's own folder (a "File" with a
        // sub-folder) does not exist before aria2 creates it.
        m_env.aria2Executable, BuildAria2Arguments(m_attempt.target.output, currentJob().url, options),
        m_attempt.target.folder, [this](const std::string& chunk) { m_reporter.showOutputChunk(chunk); },
        [this](const JobResult& result) { jobEnded(result); });
}

void DownloadQueue::startCheck(Phase phase, const std::string& path,
                               void (DownloadQueue::*ended)(const platform::FileDigest&)) {
    m_phase = phase;
    m_verifier.start(
        path, currentJob().checksum->algorithm,
        [this](std::uint64_t done, std::uint64_t total) {
            m_reporter.showOutputChunk(ChecksumReadout(done, total));
        },
        [this, ended](const platform::FileDigest& digest) { (this->*ended)(digest); });
}

void DownloadQueue::jobEnded(const JobResult& result) {
    const Phase ended = m_phase;
    enter(Phase::Preparing);
    const std::string partial = m_attempt.target.partial;
    const bool pauseAsked = ended == Phase::Pausing || ended == Phase::Resuming;
    const EndingDecision decision =
        DecideEnding(result, {ended == Phase::Cancelling, pauseAsked, currentJob().checksum.has_value(),
                              m_attempt.continued, m_attempt.restarted,
                              m_env.fileSystem.exists(partial + std::string(kControlFileSuffix)),
                              m_env.fileSystem.exists(partial)});
    if (decision.dropFiles && decision.step != EndingStep::Restart) RemoveJobFiles(partial, m_env.fileSystem);
    if (pauseAsked && decision.step != EndingStep::Paused) m_reporter.queueChanged();
    switch (decision.step) {
        case EndingStep::Cancelled:
            return finishCancelled();
        case EndingStep::Paused:
            return paused(ended == Phase::Resuming);
        case EndingStep::Publish:
            return publish();
        case EndingStep::Verify:
            // The file is started or reported as downloaded only once it has matched.
            m_reporter.showOutputChunk(ChecksumReadout(0, m_env.fileSystem.fileSize(partial).value_or(0)));
            return startCheck(Phase::Verifying, partial, &DownloadQueue::checksumEnded);
        case EndingStep::Restart:
            return restart({});  // once, without troubling the user
        case EndingStep::Wait:
            return transportFailed(FailureCause(Aria2EndingOf(result, m_attempt.viaProxy)));
        case EndingStep::Fail:
            break;
    }
    m_reporter.progressStopped();
    fail(failureText(currentJob(), false) + "\r\n" + FailureCause(Aria2EndingOf(result, m_attempt.viaProxy)));
}

void DownloadQueue::restart(std::string_view why) {
    RestartAttemptFiles(m_attempt.target, m_attempt.served, m_env.fileSystem);
    m_attempt.continued = false;
    m_attempt.unconfirmed = false;
    m_attempt.restarted = true;
    if (!why.empty()) m_reporter.jobNotice(std::string(why));
    startAria2();
}

void DownloadQueue::transportFailed(const std::string& cause) {
    m_reporter.progressStopped();
    if (endIfCancelled()) return;
    const std::optional<std::string> notice = m_retries.wait([this] { waited(); });
    if (!notice) return fail(failureText(currentJob(), false) + "\r\n" + cause);
    m_phase = Phase::Waiting;
    m_reporter.jobNotice(*notice);
    m_reporter.queueChanged();
}

void DownloadQueue::waited() {
    m_phase = Phase::Preparing;
    m_reporter.progressStarted();
    m_reporter.queueChanged();
    // The size is asked again: the partial is continued only if the server still serves its file.
    learnSize();
}

void DownloadQueue::checksumEnded(const platform::FileDigest& digest) {
    const bool cancelled = m_phase == Phase::Cancelling;
    enter(Phase::Preparing);
    const std::string partial = m_attempt.target.partial;
    if (cancelled) {
        // A file that was not checked to the end is not kept as if it were the published one.
        if (digest.status != platform::FileDigest::Status::Missing) {
            RemoveJobFiles(partial, m_env.fileSystem);
        }
        finishCancelled();
        return;
    }
    const DownloadJob job = currentJob();  // the reporter may add jobs meanwhile
    if (digest.status == platform::FileDigest::Status::Ok && digest.hex == job.checksum->hex) {
        m_reporter.showOutputChunk(ChecksumReadout(digest.size, digest.size));
        publish();
        return;
    }
    // A partial continued without the server's word for it may have held another release's bytes:
    // the download begins once more from the first byte, by itself.
    if (digest.status == platform::FileDigest::Status::Ok && m_attempt.unconfirmed && !m_attempt.restarted) {
        return restart(kChecksumRestartText);
    }
    // A file that is not the published one is never kept where it could be taken for it. A folder
    // or link found there instead is left alone (removeFile deletes neither a folder nor what a
    // link points to).
    if (digest.status != platform::FileDigest::Status::Missing) {
        RemoveJobFiles(partial, m_env.fileSystem);
    }
    m_reporter.progressStopped();
    fail(ChecksumFailureText(job.entryName, digest), digest.status == platform::FileDigest::Status::Ok
                                                         ? ChecksumResult::Failed
                                                         : ChecksumResult::NotChecked);
}

void DownloadQueue::publish() {
    // The finished (and, with a checksum, verified) file takes the target's name in one step; an
    // older file there stays whole until this moment.
    const std::string partial = m_attempt.target.partial;
    if (!m_env.fileSystem.replaceFile(partial, m_attempt.target.path)) {
        RemoveJobFiles(partial, m_env.fileSystem);
        m_reporter.progressStopped();
        fail(failureText(currentJob(), false) + "\r\n" + PublishFailedCause(m_attempt.target.path));
        return;
    }
    RemoveJobFiles(partial, m_env.fileSystem);  // the control file and record, if any are left
    // Where it came from, as a browser marks a download: the system's own checks then apply
    // when it is opened. Best effort: some file systems keep no such mark.
    m_env.fileSystem.markOrigin(m_attempt.target.path, currentJob().url);
    jobSucceeded();
}

void DownloadQueue::jobSucceeded() {
    m_reporter.progressStopped();
    const DownloadJob& job = currentJob();
    if (m_memory.unfinished != nullptr) {
        m_memory.unfinished->remove(m_attempt.target.path);
    }
    recordJob(JobOutcome::Finished, {}, job.checksum ? ChecksumResult::Passed : ChecksumResult::NotChecked);
    // A job that failed earlier in this run and has now finished is no longer failed.
    std::erase_if(m_failedJobs, [&](const auto& known) { return known.first == job.entryName; });
    m_request.failures -=
        std::erase_if(m_request.collected, [&](const auto& known) { return known.first == job.entryName; });
    if (m_request.finishing == Finishing::Batch && m_reporter.runAfterDownload()) {
        runDownloaded(job.entryName, job.checksum.has_value(), m_attempt.target.path,
                      readEntry(job.entryName).parameter);
    }
    ++m_request.index;
    runNext();
}

void DownloadQueue::fail(const std::string& text, ChecksumResult checksum) {
    ++m_request.failures;
    m_request.lastFailure = text;
    const DownloadJob job = currentJob();
    settleUnfinished(UnfinishedReason::Interrupted);
    recordJob(JobOutcome::Failed, text, checksum);
    // The failed job's target is free again for a retry within this request.
    std::erase_if(m_request.taken,
                  [&](const TakenTarget& taken) { return taken.entryName == job.entryName; });
    std::erase_if(m_failedJobs, [&](const auto& known) { return known.first == job.entryName; });
    m_failedJobs.emplace_back(job.entryName, job);
    // Only a request of one job stops at its failure with a message: in a queue the failure is
    // recorded, told with the others at the end, and the queue goes on at once, so that nothing
    // waits for a user who is not there.
    const bool lone = m_env.jobs.size() == 1 && m_parked.empty() && m_request.collected.empty();
    if (!lone) {
        m_request.collected.emplace_back(job.entryName, text);
        m_reporter.jobFailedOnTheWay(job.entryName, text);
        if (m_phase == Phase::Cancelling) return finishCancelled();
        enter(Phase::Preparing);
        ++m_request.index;
        runNext();
        return;
    }
    enter(Phase::Message);
    // The last job's failure ends the request: nothing runs while its message waits.
    if (m_request.index + 1 >= m_env.jobs.size()) {
        reportEnd(RequestOutcome::Failed, text);
    }
    m_reporter.jobFailed(job.entryName, text);
    // The next job starts only once the user has closed the message.
    m_reporter.showMessage(text, MessageIcon::Warning, true, [this] { messageClosed(); });
}

void DownloadQueue::messageClosed() {
    switch (m_phase) {
        case Phase::Cancelling:
            finishCancelled();
            return;
        case Phase::Retrying:
            // "重试" in the message: the same job runs again and its failure no longer counts.
            --m_request.failures;
            runNext();
            return;
        default:
            ++m_request.index;
            runNext();
            return;
    }
}

void DownloadQueue::CancelCurrent() {
    if (!isRunning()) return;
    if (m_request.index + 1 < m_env.jobs.size() || !m_parked.empty()) m_request.cancelCurrentOnly = true;
    Cancel();
}

void DownloadQueue::Cancel() {
    switch (m_phase) {
        case Phase::Idle:
        case Phase::Cancelling:
            return;
        case Phase::Paused:
        case Phase::Waiting:
        case Phase::Sizing:
            if (m_phase == Phase::Sizing) m_sizeQuery->cancel();
            m_retries.cancel();  // nothing when no wait runs
            return finishCancelled();
        case Phase::Aria2:
        case Phase::Pausing:
        case Phase::Resuming:
            m_phase = Phase::Cancelling;
            m_runner.stop();  // the job ends when aria2 has saved its state
            return;
        case Phase::Checking:
        case Phase::Verifying:
            m_phase = Phase::Cancelling;
            m_verifier.stop();  // reports back at once, once it has let go of the file
            return;
        case Phase::Preparing:  // ends before the next step starts
        case Phase::Message:    // ends when the message is closed
        case Phase::Retrying:
            m_phase = Phase::Cancelling;
            return;
    }
}

void DownloadQueue::finishCancelled() {
    const bool onlyCurrent = std::exchange(m_request.cancelCurrentOnly, false) &&
                             (m_request.index + 1 < m_env.jobs.size() || !m_parked.empty());
    // A job held before its first step has nothing to record.
    if (m_request.index < m_env.jobs.size() && !m_unstarted) {
        settleUnfinished(UnfinishedReason::Cancelled);
        recordJob(JobOutcome::Cancelled, std::string(kCancelledText), ChecksumResult::NotChecked);
    } else if (m_request.index < m_env.jobs.size()) {
        forgetWaiting(currentJob());
    }
    m_unstarted = false;
    if (onlyCurrent) {
        m_phase = Phase::Preparing;
        m_reporter.progressStopped();
        ++m_request.index;
        runNext();
        return;
    }
    m_phase = Phase::Idle;
    // The waiting and parked jobs go with the request; the message says how many. A parked job's
    // partial and its unfinished record stay, so that it can still be continued later.
    const std::size_t index = m_request.index;
    const std::size_t dropped =
        (index + 1 < m_env.jobs.size() ? m_env.jobs.size() - index - 1 : 0) + m_parked.size();
    for (std::size_t i = index + 1; i < m_env.jobs.size(); ++i) forgetWaiting(m_env.jobs[i]);
    if (index + 1 < m_env.jobs.size()) m_env.jobs.resize(index + 1);
    m_parked.clear();
    m_held = false;
    const std::string text = CancelledText(dropped);
    m_reporter.progressStopped();
    m_reporter.requestStopped();
    m_reporter.queueChanged();
    reportEnd(RequestOutcome::Cancelled, text);
    m_reporter.showMessage(text, MessageIcon::Information, true, {});
}

bool DownloadQueue::Pause() {
    if (m_phase == Phase::Waiting) {
        m_retries.cancel();
        paused(false);
        return true;
    }
    if (!canPause()) return false;
    m_phase = Phase::Pausing;
    m_runner.stop();  // the job pauses when aria2 has saved its state
    m_reporter.queueChanged();
    return true;
}

void DownloadQueue::paused(bool resume) {
    m_phase = Phase::Paused;
    m_reporter.jobPaused();
    settleUnfinished(UnfinishedReason::Paused);
    // One paused job never holds the others: it steps out of line and the next one starts.
    if (!resume && !m_held && m_request.index + 1 < m_env.jobs.size()) {
        parkCurrent();
        runNext();
        return;
    }
    m_reporter.queueChanged();
    if (resume) Resume();
}

void DownloadQueue::Resume() {
    switch (m_phase) {
        case Phase::Pausing:
        case Phase::Resuming:
            m_held = false;
            m_phase = Phase::Resuming;  // once aria2 has stopped
            m_reporter.queueChanged();
            return;
        case Phase::Paused:
            break;
        default:
            return;
    }
    m_held = false;
    if (m_unstarted) {
        runNext();
        return;
    }
    m_phase = Phase::Preparing;
    m_retries.reset();  // the user's word: the waits begin anew
    m_reporter.jobResumed();
    m_reporter.queueChanged();
    // The server is asked again: the partial is continued only if it still serves the same file.
    learnSize();
}

void DownloadQueue::PauseAll() {
    if (!isRunning()) return;
    m_held = true;
    if (canPause()) {
        Pause();
        return;
    }
    m_reporter.queueChanged();
}

void DownloadQueue::HoldForExit() {
    if (!isRunning()) return;
    m_held = true;
    if (m_phase == Phase::Aria2) m_phase = Phase::Pausing;
}

void DownloadQueue::ResumeAll() {
    if (!isRunning()) return;
    m_held = false;
    m_env.jobs.insert(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(m_request.index + 1), m_parked.begin(),
                      m_parked.end());
    m_parked.clear();
    if (m_phase == Phase::Paused || m_phase == Phase::Pausing) {
        Resume();
        return;
    }
    m_reporter.queueChanged();
}

std::vector<std::string> DownloadQueue::pausedEntries() const {
    std::vector<std::string> names;
    for (const DownloadJob& job : m_parked) names.push_back(job.entryName);
    return names;
}

bool DownloadQueue::resumeParked(const std::string& entryName) {
    const auto found = std::find_if(m_parked.begin(), m_parked.end(),
                                    [&](const DownloadJob& job) { return job.entryName == entryName; });
    if (found == m_parked.end() || !isRunning()) return false;
    const DownloadJob job = *found;
    m_parked.erase(found);
    if (m_phase != Phase::Paused) {
        m_env.jobs.insert(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(m_request.index + 1), job);
        m_reporter.queueChanged();
        return true;
    }
    // Nothing runs: the continued job runs now. A held job that never started waits behind it; a
    // paused one steps out of line.
    m_held = false;
    if (!m_unstarted) parkCurrent();
    m_unstarted = false;
    m_env.jobs.insert(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(m_request.index), job);
    runNext();
    return true;
}

bool DownloadQueue::moveWaiting(const std::string& entryName, int delta) {
    if (!isRunning()) return false;
    const std::size_t first = m_request.index + 1;
    for (std::size_t i = first; i < m_env.jobs.size(); ++i) {
        if (m_env.jobs[i].entryName != entryName) continue;
        const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(i) + delta;
        if (to < static_cast<std::ptrdiff_t>(first) || to >= static_cast<std::ptrdiff_t>(m_env.jobs.size())) {
            return false;
        }
        DownloadJob moved = std::move(m_env.jobs[i]);
        m_env.jobs.erase(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(i));
        m_env.jobs.insert(m_env.jobs.begin() + to, std::move(moved));
        m_reporter.queueChanged();
        return true;
    }
    return false;
}

std::optional<DownloadQueue::JobState> DownloadQueue::jobState(const std::string& entryName) const {
    if (isRunning()) {
        if (std::any_of(m_parked.begin(), m_parked.end(),
                        [&](const DownloadJob& job) { return job.entryName == entryName; })) {
            return JobState::Paused;
        }
        if (currentJob().entryName == entryName) {
            if (isPaused()) return JobState::Paused;
            // A failed job whose message is open has ended; a retried one runs again.
            return m_phase == Phase::Message ? JobState::Failed : JobState::Running;
        }
        for (std::size_t i = m_request.index + 1; i < m_env.jobs.size(); ++i) {
            if (m_env.jobs[i].entryName == entryName) return JobState::Queued;
        }
    }
    const bool failed = std::any_of(m_failedJobs.begin(), m_failedJobs.end(),
                                    [&](const auto& known) { return known.first == entryName; });
    return failed ? std::optional<JobState>(JobState::Failed) : std::nullopt;
}

std::size_t DownloadQueue::activeCount() const {
    if (!isRunning()) return 0;
    const std::size_t remaining = m_env.jobs.size() - m_request.index + m_parked.size();
    // A failed job whose message is open no longer counts.
    return m_phase == Phase::Message ? remaining - 1 : remaining;
}

std::vector<std::string> DownloadQueue::waitingEntries() const {
    std::vector<std::string> names;
    if (!isRunning()) return names;
    for (std::size_t i = m_request.index + 1; i < m_env.jobs.size(); ++i) {
        names.push_back(m_env.jobs[i].entryName);
    }
    return names;
}

bool DownloadQueue::removeWaiting(const std::string& entryName) {
    if (!isRunning()) return false;
    if (std::erase_if(m_parked, [&](const DownloadJob& job) { return job.entryName == entryName; }) > 0) {
        m_reporter.queueChanged();
        return true;
    }
    for (std::size_t i = m_request.index + 1; i < m_env.jobs.size(); ++i) {
        if (m_env.jobs[i].entryName != entryName) continue;
        forgetWaiting(m_env.jobs[i]);
        m_env.jobs.erase(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(i));
        m_reporter.queueChanged();
        return true;
    }
    return false;
}

void DownloadQueue::settleUnfinished(UnfinishedReason reason) {
    if (m_memory.unfinished != nullptr) {
        SettleUnfinished(*m_memory.unfinished, currentJob(), m_attempt, reason, m_env.fileSystem);
    }
}

void DownloadQueue::recordJob(JobOutcome outcome, const std::string& cause, ChecksumResult checksum) {
    m_owner.release();  // the job has ended: another window may download its file now
    if (m_memory.history == nullptr || m_attempt.recorded || m_request.index >= m_env.jobs.size()) return;
    m_attempt.recorded = true;
    const std::optional<std::uint64_t> published = outcome == JobOutcome::Finished && m_attempt.settled()
                                                       ? m_env.fileSystem.fileSize(m_attempt.target.path)
                                                       : std::nullopt;
    m_memory.history->append(MakeHistoryRecord(currentJob(), m_attempt, {outcome, cause, checksum, published},
                                               UtcTimestamp(std::chrono::system_clock::now())));
}

void DownloadQueue::finishQueue() {
    m_reporter.requestStopped();
    m_phase = Phase::Idle;
    m_reporter.queueChanged();
    if (m_request.failures > 0) {
        if (!m_request.collected.empty()) {
            std::vector<std::string> names;
            for (const auto& failed : m_request.collected) names.push_back(failed.first);
            const std::string summary = FailuresSummaryText(names);
            reportEnd(RequestOutcome::Failed, summary);
            m_reporter.failuresEnded(m_request.collected, summary);
            return;
        }
        reportEnd(RequestOutcome::Failed, m_request.lastFailure);
        return;
    }
    if (m_request.finishing == Finishing::Batch) {
        reportEnd(RequestOutcome::Done, std::string(kBatchDoneText));
        m_reporter.showMessage(std::string(kBatchDoneText), MessageIcon::Information, true, {});
        return;
    }
    // The request's one job has just succeeded: its attempt names the file.
    if (m_reporter.runAfterDownload() && m_attempt.settled()) {
        const auto job = std::find_if(m_env.jobs.begin(), m_env.jobs.end(),
                                      [&](const DownloadJob& j) { return j.entryName == m_request.singleName; });
        runDownloaded(m_request.singleName, job != m_env.jobs.end() && job->checksum.has_value(),
                      m_attempt.target.path, m_request.singleParameter);
    }
    const std::string done = SingleDoneText(m_request.singleName, m_attempt.alreadyThere);
    reportEnd(RequestOutcome::Done, done);
    m_reporter.showMessage(done, MessageIcon::Information, true, {});
}

void DownloadQueue::runDownloaded(const std::string& entryName, bool verified, const std::string& path,
                                  const std::string& parameter) {
    const ProgramSignature signature =
        m_env.launcher.isExecutable(path) ? m_env.launcher.signatureOf(path) : ProgramSignature{};
    const RunCheck check =
        CheckBeforeRun(entryName, verified ? ChecksumResult::Passed : ChecksumResult::NotChecked, signature);
    if (!check.mustAsk()) {
        LaunchDownloaded(m_env.launcher, path, parameter);
        return;
    }
    m_reporter.confirmRun(check.question(), check.reason(), [&launcher = m_env.launcher, path, parameter](bool yes) {
        if (yes) LaunchDownloaded(launcher, path, parameter);
    });
}

void DownloadQueue::reportEnd(RequestOutcome outcome, const std::string& text) {
    if (!m_request.endTold) {
        m_request.endTold = true;
        m_reporter.requestEnded(outcome, text);
    }
}

std::string DownloadQueue::failureText(const DownloadJob& job, bool checksumFailed) const {
    return DownloadFailureText(job.entryName, m_env.volumes, m_env.downloadDir(),
                               m_env.fileSystem.separator(),
                               checksumFailed || m_monitor.checksumPhase() == 1);
}

}  // namespace ovelin::download
