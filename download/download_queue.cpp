#include "download/download_queue.h"

#include <algorithm>
#include <chrono>

#include "catalogue/catalogue_helpers.h"
#include "catalogue/ini_file.h"
#include "catalogue/url_resolver.h"
#include "download/address_name.h"
#include "download/aria2_command.h"
#include "download/aria2_summary.h"
#include "download/checksum.h"
#include "download/failure_cause.h"
#include "download/partial_record.h"
#include "platform/ascii_case.h"
#include "storage/path_utils.h"

namespace ovelin::download {

namespace {
constexpr std::string_view kChecksumFailure = " 文件损坏,校验失败,请重试！";
constexpr const char* kSpaceText = "空间不足,下载失败,请清理出大于10GB的空间后重试！";
constexpr std::string_view kCancelled = "已取消下载";
}  // namespace

DownloadQueue::DownloadQueue(DownloadEnvironment environment, JobRunner& runner, ChecksumVerifier& verifier,
                             DownloadReporter& reporter, const ProgressMonitor& monitor, SizeQuery* sizeQuery,
                             DownloadMemory memory)
    : m_env(std::move(environment)),
      m_runner(runner),
      m_verifier(verifier),
      m_reporter(reporter),
      m_monitor(monitor),
      m_sizeQuery(sizeQuery),
      m_memory(memory) {}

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
        m_reporter.showMessage("下载地址为空！", MessageIcon::Error, true, {});
        return;
    }
    // A request made while another runs waits behind it; it never replaces it.
    if (m_running) {
        defer({makeJob(entry, source)});
        return;
    }
    m_singleName = entryName;
    m_singleParameter = entry.parameter;
    startRequest(Finishing::Single, {makeJob(entry, source)});
}

void DownloadQueue::StartBatchDownload(const std::vector<std::string>& tickedEntryNames) {
    if (tickedEntryNames.empty()) {
        m_reporter.showMessage("请选择要下载的软件！", MessageIcon::Warning, false, {});
        return;
    }
    std::vector<DownloadJob> jobs;
    for (const std::string& name : tickedEntryNames) {
        const catalogue::CatalogueEntry entry = readEntry(name);
        const catalogue::EntrySource source = catalogue::ResolveEntrySource(entry, m_env.system);
        if (!catalogue::IsBlank(source.url)) {
            jobs.push_back(makeJob(entry, source));
        }
    }
    if (m_running) {
        defer(std::move(jobs));
        return;
    }
    startRequest(Finishing::Batch, std::move(jobs));
}

std::size_t DownloadQueue::ResumeUnfinished() {
    if (m_memory.unfinished == nullptr) {
        return 0;
    }
    std::vector<DownloadJob> jobs;
    for (const UnfinishedJob& unfinished : m_memory.unfinished->jobs()) {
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
    if (m_running) {
        defer(std::move(jobs));
    } else if (!jobs.empty()) {
        startRequest(Finishing::Batch, std::move(jobs));
    }
    return count;
}

void DownloadQueue::Retry(const std::string& entryName) {
    // Asked while the job's failure message is open: it runs again once the message is closed.
    if (m_running && m_phase == Phase::Message && m_index < m_env.jobs.size() &&
        m_env.jobs[m_index].entryName == entryName) {
        m_retryCurrent = true;
        m_endReported = false;
        m_reporter.queueChanged();
        return;
    }
    const auto failed = std::find_if(m_failedJobs.rbegin(), m_failedJobs.rend(),
                                     [&](const auto& known) { return known.first == entryName; });
    if (failed == m_failedJobs.rend()) {
        StartSingleDownload(entryName);
        return;
    }
    DownloadJob job = failed->second;
    if (m_running) {
        defer({std::move(job)});
        return;
    }
    m_singleName = entryName;
    m_singleParameter = readEntry(entryName).parameter;
    startRequest(Finishing::Single, {std::move(job)});
}

void DownloadQueue::startRequest(Finishing finishing, std::vector<DownloadJob> jobs) {
    m_reporter.selectPage(1);
    m_env.jobs = std::move(jobs);
    m_reporter.setLabel(ControlRole::SpeedValue, "正在获取...");
    m_reporter.setLabel(ControlRole::FolderValue, m_env.downloadDir());
    ProcessJobQueue(finishing);
}

bool DownloadQueue::runsOrWaits(const std::string& entryName) const {
    for (std::size_t i = m_index; i < m_env.jobs.size(); ++i) {
        if (m_env.jobs[i].entryName == entryName) return true;
    }
    return false;
}

void DownloadQueue::defer(std::vector<DownloadJob> jobs) {
    bool added = false;
    for (DownloadJob& job : jobs) {
        if (runsOrWaits(job.entryName)) continue;
        m_env.jobs.push_back(std::move(job));
        added = true;
    }
    if (!added) return;
    // More than one job now: each file is started as it arrives, and the request closes with the
    // batch's message. A failure of the job that was the last one no longer ends the request.
    m_finishing = Finishing::Batch;
    m_endReported = false;
    m_reporter.queueChanged();
}

void DownloadQueue::ProcessJobQueue(Finishing finishing) {
    m_finishing = finishing;
    m_failed = false;
    m_failureCount = 0;
    m_retryCurrent = false;
    m_endReported = false;
    m_index = 0;
    m_takenTargets.clear();
    m_paused = m_pausing = m_resumeAfterPause = false;
    if (m_env.jobs.empty()) {
        m_reporter.selectPage(0);
        m_reporter.showMessage("下载信息错误！", MessageIcon::Error, true, {});
        return;
    }
    m_running = true;
    runNext();
}

void DownloadQueue::runNext() {
    if (m_index >= m_env.jobs.size()) {
        finishQueue();
        return;
    }
    const DownloadJob& job = m_env.jobs[m_index];
    const std::string dir = job.folder.empty() ? m_env.downloadDir() : job.folder;
    m_reporter.setLabel(ControlRole::EntryName, job.entryName);
    resetNumbers();
    m_jobRecorded = false;
    m_served = {};
    m_reporter.queueChanged();

    // The target must stay inside the download folder, whatever the catalogue says; the file is
    // where aria2 really writes it (a name of quotes only, or a path too long for the platform,
    // would otherwise send it outside the folder). An empty "File" takes the name aria2 would give
    // the file after the address, settled here and handed to aria2, so that the target is known
    // before aria2 starts and the leftover rule and the checks below apply to it too.
    m_target.clear();
    m_partial.clear();
    m_alreadyThere = false;
    // The catalogue may have been loaded again since the job was queued.
    if (catalogue::IsBlank(catalogue::ResolveEntrySource(readEntry(job.entryName), m_env.system).url)) {
        if (m_memory.unfinished != nullptr) {
            std::vector<std::string> targets;
            for (const UnfinishedJob& known : m_memory.unfinished->jobs()) {
                if (known.entryName == job.entryName) targets.push_back(known.targetPath);
            }
            for (const std::string& target : targets) m_memory.unfinished->remove(target);
        }
        ReportFailedJob(job.entryName + " 下载失败,软件列表中已没有这个软件或它的下载地址！");
        return;
    }
    std::string file = job.file;
    if (file.empty()) {
        const std::optional<std::string> name = AddressFileName(job.url, m_env.fileSystem.nameLimit());
        if (!name) {
            ReportFailedJob(
                job.entryName +
                " 下载失败,无法从下载地址得出文件名！\r\n原因: 下载地址的最后一段不是可用的文件名");
            return;
        }
        file = *name;
    }
    const std::optional<Aria2Output> output = ResolveJobOutput(dir, file, m_env.fileSystem);
    // aria2 also writes the temporary name and its control file and record beside it.
    const std::size_t extra = kPartialSuffix.size() + kPartialRecordSuffix.size();
    if (!output || output->name.size() + extra > m_env.fileSystem.nameLimit()) {
        ReportFailedJob(job.entryName + " 下载失败,保存的文件名无效！");
        return;
    }
    const std::string target = output->path();
    // Two jobs of one request never share a target: the later one would replace (or, while it
    // runs, be started in place of) the earlier one's finished file.
    for (const auto& [taken, owner] : m_takenTargets) {
        if (sameTarget(taken, target)) {
            ReportFailedJob(job.entryName + " 下载失败,与 " + owner + " 保存为同一个文件 " + target +
                            ",未下载,以免覆盖已下载的文件！");
            return;
        }
    }
    m_takenTargets.emplace_back(target, job.entryName);
    m_output = Aria2Output{output->directory, output->name + std::string(kPartialSuffix)};
    m_folder = dir;
    m_target = target;
    m_partial = m_output->path();
    if (m_finishing == Finishing::Single) {
        m_singleTarget = m_target;
    }
    m_reporter.progressStarted();
    // An address that is not a download address is never handed to aria2 (it could be read as an
    // option); the job fails like one whose link is dead, and nothing is deleted.
    if (!catalogue::IsDownloadableAddress(job.url)) {
        m_reporter.progressStopped();
        ReportFailedJob(failureText(job, false) + "\r\n原因: 下载地址不是 http、https、ftp 或 sftp 地址");
        return;
    }
    // A folder bearing the target's name would only be found once the whole file has arrived.
    if (m_env.fileSystem.isDirectory(m_target)) {
        m_reporter.progressStopped();
        ReportFailedJob(failureText(job, false) + "\r\n原因: 保存位置上已有同名的文件夹 " + m_target);
        return;
    }
    // A complete file already at the target that matches the catalogue's checksum is the published
    // file: it is kept as it is, nothing is downloaded.
    if (job.checksum && m_env.fileSystem.fileSize(m_target)) {
        m_phase = Phase::Verifying;
        m_verifier.start(
            m_target, job.checksum->algorithm,
            [this](std::uint64_t done, std::uint64_t total) {
                m_reporter.showOutputChunk(ChecksumReadout(done, total));
            },
            [this](const platform::FileDigest& digest) { existingChecked(digest); });
        return;
    }
    learnSize();
}

void DownloadQueue::existingChecked(const platform::FileDigest& digest) {
    m_phase = Phase::Idle;
    if (m_cancelled) {
        finishCancelled();  // the file found there is not this attempt's: it stays as it is
        return;
    }
    const DownloadJob& job = m_env.jobs[m_index];
    if (digest.status == platform::FileDigest::Status::Ok && digest.hex == job.checksum->hex) {
        // A partial of an earlier attempt beside it is of no use any more.
        RemoveJobFiles(m_partial, m_env.fileSystem);
        m_alreadyThere = true;
        m_reporter.showOutputChunk(ChecksumReadout(digest.size, digest.size));
        jobSucceeded();
        return;
    }
    learnSize();
}

void DownloadQueue::learnSize() {
    const DownloadJob& job = m_env.jobs[m_index];
    m_served = {};
    if (m_sizeQuery == nullptr) {
        beginDownload();
        return;
    }
    // A file that cannot fit fails before anything is written; the answer comes from the event loop.
    m_phase = Phase::Sizing;
    m_sizeQuery->start(job.url, [this](const platform::ServedFile& served) { sizeLearned(served); });
}

bool DownloadQueue::sameTarget(const std::string& a, const std::string& b) const {
    // Names differing only in letter case are one file where the platform's separator is '\\'.
    if (m_env.fileSystem.separator() != '\\') {
        return a == b;
    }
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return platform::AsciiLower(x) == platform::AsciiLower(y);
           });
}

void DownloadQueue::resetNumbers() {
    // The previous job's figures would otherwise stand until aria2's first readout.
    const std::string pending = "正在获取...";
    m_reporter.setLabel(ControlRole::SpeedValue, pending);
    m_reporter.setLabel(ControlRole::AmountValue, pending);
    m_reporter.setLabel(ControlRole::TotalValue, pending);
    m_reporter.setLabel(ControlRole::PercentValue, "0%");
}

void DownloadQueue::sizeLearned(const platform::ServedFile& served) {
    m_phase = Phase::Idle;
    m_served = served;
    if (const std::optional<std::string> shortage = spaceShortage(served.size)) {
        m_reporter.progressStopped();
        ReportFailedJob(volumeName() + kSpaceText + "\r\n" + *shortage);
        return;
    }
    beginDownload();
}

// What a kept partial already holds is not needed again: aria2 continues it.
std::optional<std::string> DownloadQueue::spaceShortage(std::optional<std::uint64_t> size) const {
    if (!size) {
        return std::nullopt;  // unknown: aria2 finds out by itself
    }
    const std::optional<platform::Volume> volume = m_env.volumes.volumeOf(m_folder);
    if (!volume || !volume->freeBytes) {
        return std::nullopt;
    }
    std::uint64_t kept = 0;
    if (m_env.fileSystem.exists(m_partial + std::string(kControlFileSuffix))) {
        kept = m_env.fileSystem.fileSize(m_partial).value_or(0);
    }
    const std::uint64_t needed = *size > kept ? *size - kept : 0;
    if (needed <= *volume->freeBytes) {
        return std::nullopt;
    }
    return "原因: 文件大小 " + SizeText(*size) + ",下载目录所在磁盘只剩 " + SizeText(*volume->freeBytes) +
           " 可用";
}

void DownloadQueue::beginDownload() {
    storage::CreateDirectoryTree(m_folder, m_env.fileSystem);  // a failure shows in the job's verdict
    storage::CreateDirectoryTree(m_output->directory, m_env.fileSystem);
    // A kept partial is continued only when the server still serves the file it began with.
    m_continued = PrepareLeftover(m_partial, m_env.fileSystem);
    if (m_continued) {
        const std::optional<std::string> text = m_env.fileSystem.readFile(PartialRecordPath(m_partial));
        const std::optional<platform::ServedFile> recorded = text ? ParsePartialRecord(*text) : std::nullopt;
        if (!recorded || !IsSameServedFile(*recorded, m_served)) {
            RemoveJobFiles(m_partial, m_env.fileSystem);
            m_continued = false;
        }
    }
    // Written before aria2 starts, so that it is there however the partial comes to be kept.
    m_env.fileSystem.writeFile(PartialRecordPath(m_partial), PartialRecordText(m_served));
    m_restarted = false;
    startAria2();
}

void DownloadQueue::startAria2() {
    const DownloadJob& job = m_env.jobs[m_index];
    m_phase = Phase::Aria2;
    // Remembered before aria2 writes anything, so that a crash or a close leaves it listed.
    if (m_memory.unfinished != nullptr) {
        m_memory.unfinished->put(unfinishedRecord(UnfinishedReason::Interrupted));
    }
    m_runner.start(
        // aria2 runs in the download folder itself: the target's own folder (a "File" with a
        // sub-folder) does not exist before aria2 creates it.
        m_env.aria2Executable, BuildAria2Arguments(*m_output, job.url), m_folder,
        [this](const std::string& chunk) { m_reporter.showOutputChunk(chunk); },
        [this](const JobResult& result) { jobEnded(result); });
}

void DownloadQueue::jobEnded(const JobResult& result) {
    m_phase = Phase::Idle;
    const DownloadJob& job = m_env.jobs[m_index];
    // What aria2 leaves without its control file (nothing written yet, or aria2 that never
    // started) can never be continued: neither it nor the record beside it stays.
    if (!IsDownloadCompleted(result) &&
        !m_env.fileSystem.exists(m_partial + std::string(kControlFileSuffix))) {
        RemoveJobFiles(m_partial, m_env.fileSystem);
    }
    if (m_cancelled) {
        // aria2 was asked to stop and kept its partial and control file for the next attempt. One
        // that finished by itself before it saw the request has left a complete file that was
        // never checked or published: it goes, and whatever stands under the target stays.
        if (IsDownloadCompleted(result)) {
            RemoveJobFiles(m_partial, m_env.fileSystem);
        }
        finishCancelled();
        return;
    }
    if (m_pausing) {
        m_pausing = false;
        // aria2 that finished (or failed) by itself before it saw the request goes on as usual.
        if (!IsDownloadCompleted(result) && result.exitedWith(kAria2StoppedStatus)) {
            paused();
            return;
        }
        m_resumeAfterPause = false;
        m_reporter.queueChanged();
    }
    if (!IsDownloadCompleted(result)) {
        if (m_continued && !m_restarted && IsTotalLengthMismatch(result.output)) {
            // The kept partial belongs to an older release of the file: it can never be finished,
            // so it goes and the download begins afresh, once, without troubling the user.
            RemoveJobFiles(m_partial, m_env.fileSystem);
            m_env.fileSystem.writeFile(PartialRecordPath(m_partial), PartialRecordText(m_served));
            m_continued = false;
            m_restarted = true;
            startAria2();
            return;
        }
        // Only a download that was asked to stop (the window closed, the program ended) keeps its
        // partial and control file for the next attempt; any other failure leaves nothing behind
        // that a later attempt could mistake for a good start. aria2 that never started has
        // touched nothing.
        const bool askedToStop = result.exitedWith(kAria2StoppedStatus);
        if (!askedToStop && result.ending != JobResult::Ending::NotStarted) {
            RemoveJobFiles(m_partial, m_env.fileSystem);
        }
        m_reporter.progressStopped();
        const Aria2Ending ending{
            result.ending != JobResult::Ending::NotStarted, result.ending == JobResult::Ending::Crashed,
            result.ending == JobResult::Ending::Exited ? std::optional<int>(result.exitStatus) : std::nullopt,
            result.output};
        ReportFailedJob(failureText(job, false) + "\r\n" + FailureCause(ending));
        return;
    }
    if (!job.checksum) {
        publish();
        return;
    }
    // The file is started or reported as downloaded only once it has matched.
    m_phase = Phase::Verifying;
    m_reporter.showOutputChunk(ChecksumReadout(0, m_env.fileSystem.fileSize(m_partial).value_or(0)));
    m_verifier.start(
        m_partial, job.checksum->algorithm,
        [this](std::uint64_t done, std::uint64_t total) {
            m_reporter.showOutputChunk(ChecksumReadout(done, total));
        },
        [this](const platform::FileDigest& digest) { checksumEnded(digest); });
}

void DownloadQueue::checksumEnded(const platform::FileDigest& digest) {
    m_phase = Phase::Idle;
    const DownloadJob& job = m_env.jobs[m_index];
    if (m_cancelled) {
        // A file that was not checked to the end is not kept as if it were the published one.
        if (digest.status != platform::FileDigest::Status::Missing) {
            RemoveJobFiles(m_partial, m_env.fileSystem);
        }
        finishCancelled();
        return;
    }
    if (digest.status == platform::FileDigest::Status::Ok && digest.hex == job.checksum->hex) {
        m_reporter.showOutputChunk(ChecksumReadout(digest.size, digest.size));
        publish();
        return;
    }
    // A file that is not the published one is never kept where it could be taken for it. A folder
    // or link found there instead is left alone (removeFile deletes neither a folder nor what a
    // link points to).
    if (digest.status != platform::FileDigest::Status::Missing) {
        RemoveJobFiles(m_partial, m_env.fileSystem);
    }
    m_reporter.progressStopped();
    ReportFailedJob(checksumFailureText(job, digest), digest.status == platform::FileDigest::Status::Ok
                                                          ? ChecksumResult::Failed
                                                          : ChecksumResult::NotChecked);
}

void DownloadQueue::publish() {
    // The finished (and, with a checksum, verified) file takes the target's name in one step; an
    // older file there stays whole until this moment.
    if (!m_env.fileSystem.replaceFile(m_partial, m_target)) {
        RemoveJobFiles(m_partial, m_env.fileSystem);
        m_reporter.progressStopped();
        ReportFailedJob(failureText(m_env.jobs[m_index], false) + "\r\n原因: 无法把下载的文件保存为 " +
                        m_target);
        return;
    }
    RemoveJobFiles(m_partial, m_env.fileSystem);  // the control file and record, if any are left
    jobSucceeded();
}

void DownloadQueue::jobSucceeded() {
    m_reporter.progressStopped();
    const DownloadJob& job = m_env.jobs[m_index];
    if (m_memory.unfinished != nullptr) {
        m_memory.unfinished->remove(m_target);
    }
    recordJob(JobOutcome::Finished, {}, job.checksum ? ChecksumResult::Passed : ChecksumResult::NotChecked);
    if (m_finishing == Finishing::Batch && m_reporter.runAfterDownload()) {
        LaunchDownloaded(m_env.launcher, m_target, readEntry(job.entryName).parameter);
    }
    ++m_index;
    runNext();
}

void DownloadQueue::ReportFailedJob(const std::string& text, ChecksumResult checksum) {
    m_failed = true;
    ++m_failureCount;
    m_phase = Phase::Message;
    m_lastFailure = text;
    const DownloadJob& job = m_env.jobs[m_index];
    settleUnfinished(UnfinishedReason::Interrupted);
    recordJob(JobOutcome::Failed, text, checksum);
    // The failed job's target is free again for a retry within this request.
    std::erase_if(m_takenTargets, [&](const auto& taken) { return taken.second == job.entryName; });
    std::erase_if(m_failedJobs, [&](const auto& known) { return known.first == job.entryName; });
    m_failedJobs.emplace_back(job.entryName, job);
    // The last job's failure ends the request: nothing runs while its message waits.
    if (m_index + 1 >= m_env.jobs.size()) {
        reportEnd(RequestOutcome::Failed, text);
    }
    m_reporter.jobFailed(job.entryName, text);
    // The next job starts only once the user has closed the message.
    m_reporter.showMessage(text, MessageIcon::Warning, true, [this] {
        m_phase = Phase::Idle;
        if (m_cancelled) {
            finishCancelled();
            return;
        }
        if (m_retryCurrent) {
            // "重试" in the message: the same job runs again and its failure no longer counts.
            m_retryCurrent = false;
            --m_failureCount;
            m_failed = m_failureCount > 0;
            runNext();
            return;
        }
        ++m_index;
        runNext();
    });
}

void DownloadQueue::Cancel() {
    if (!m_running || m_cancelled) {
        return;
    }
    m_cancelled = true;
    switch (m_phase) {
        case Phase::Paused:
            finishCancelled();
            break;
        case Phase::Sizing:
            m_sizeQuery->cancel();
            m_phase = Phase::Idle;
            finishCancelled();
            break;
        case Phase::Aria2:
            m_runner.stop();  // the job ends when aria2 has saved its state
            break;
        case Phase::Verifying:
            m_verifier.stop();  // reports back at once, once it has let go of the file
            break;
        case Phase::Message:  // ends when the message is closed
        case Phase::Idle:
            break;
    }
}

void DownloadQueue::finishCancelled() {
    m_phase = Phase::Idle;
    m_cancelled = false;
    m_running = false;
    m_paused = m_pausing = m_resumeAfterPause = false;
    m_retryCurrent = false;
    if (m_index < m_env.jobs.size()) {
        settleUnfinished(UnfinishedReason::Cancelled);
        recordJob(JobOutcome::Cancelled, std::string(kCancelled), ChecksumResult::NotChecked);
    }
    // The waiting jobs go with the request; the message says how many.
    const std::size_t dropped = m_index + 1 < m_env.jobs.size() ? m_env.jobs.size() - m_index - 1 : 0;
    if (dropped > 0) {
        m_env.jobs.resize(m_index + 1);
    }
    std::string text(kCancelled);
    if (dropped > 0) {
        text += ",另有 " + std::to_string(dropped) + " 个等待中的下载已移除";
    }
    m_reporter.progressStopped();
    m_reporter.selectPage(0);
    m_reporter.queueChanged();
    reportEnd(RequestOutcome::Cancelled, text);
    m_reporter.showMessage(text, MessageIcon::Information, true, {});
}

bool DownloadQueue::canPause() const {
    return m_running && m_phase == Phase::Aria2 && !m_cancelled && !m_pausing;
}

bool DownloadQueue::Pause() {
    if (!canPause()) {
        return false;
    }
    m_pausing = true;
    m_resumeAfterPause = false;
    m_runner.stop();  // the job pauses when aria2 has saved its state
    m_reporter.queueChanged();
    return true;
}

void DownloadQueue::paused() {
    m_phase = Phase::Paused;
    m_paused = true;
    m_reporter.progressStopped();
    settleUnfinished(UnfinishedReason::Paused);
    m_reporter.queueChanged();
    if (m_resumeAfterPause) {
        Resume();
    }
}

void DownloadQueue::Resume() {
    if (m_pausing) {
        m_resumeAfterPause = true;
        m_reporter.queueChanged();
        return;
    }
    if (!m_paused || m_cancelled) {
        return;
    }
    m_paused = false;
    m_resumeAfterPause = false;
    m_phase = Phase::Idle;
    m_reporter.progressStarted();
    resetNumbers();
    m_reporter.queueChanged();
    // The server is asked again: the partial is continued only if it still serves the same file.
    learnSize();
}

std::size_t DownloadQueue::currentPosition() const {
    return m_running && m_index < m_env.jobs.size() ? m_index + 1 : 0;
}

std::size_t DownloadQueue::jobCount() const {
    return m_running ? m_env.jobs.size() : 0;
}

std::string DownloadQueue::currentEntry() const {
    return currentPosition() > 0 ? m_env.jobs[m_index].entryName : std::string();
}

std::string DownloadQueue::PositionText(std::size_t position, std::size_t total) {
    return "第 " + std::to_string(position) + " 个,共 " + std::to_string(total) + " 个";
}

std::string DownloadQueue::positionText() const {
    const std::size_t position = currentPosition();
    return position > 0 ? PositionText(position, m_env.jobs.size()) : std::string();
}

std::vector<std::string> DownloadQueue::waitingEntries() const {
    std::vector<std::string> names;
    if (!m_running) return names;
    for (std::size_t i = m_index + 1; i < m_env.jobs.size(); ++i) names.push_back(m_env.jobs[i].entryName);
    return names;
}

bool DownloadQueue::removeWaiting(const std::string& entryName) {
    if (!m_running) return false;
    for (std::size_t i = m_index + 1; i < m_env.jobs.size(); ++i) {
        if (m_env.jobs[i].entryName != entryName) continue;
        m_env.jobs.erase(m_env.jobs.begin() + static_cast<std::ptrdiff_t>(i));
        m_reporter.queueChanged();
        return true;
    }
    return false;
}

bool DownloadQueue::isDownloaded(const std::string& entryName) const {
    if (m_memory.history == nullptr) return false;
    const std::vector<HistoryRecord>& records = m_memory.history->records();
    // The newest finished download of the entry decides; failed attempts never harm its file.
    const auto newest = std::find_if(records.rbegin(), records.rend(), [&](const HistoryRecord& record) {
        return record.outcome == JobOutcome::Finished && record.entryName == entryName;
    });
    if (newest == records.rend() || newest->checksum == ChecksumResult::Failed || !newest->size) return false;
    std::string folder = m_env.downloadDir();
    const char separator = m_env.fileSystem.separator();
    if (folder.empty()) return false;
    if (folder.back() != separator) folder += separator;
    if (!newest->filePath.starts_with(folder)) return false;
    return m_env.fileSystem.fileSize(newest->filePath) == newest->size;
}

UnfinishedJob DownloadQueue::unfinishedRecord(UnfinishedReason reason) const {
    const DownloadJob& job = m_env.jobs[m_index];
    return UnfinishedJob{
        job.entryName, job.url, m_target, m_partial, job.checksum ? job.checksum->hex : std::string(),
        reason,        m_folder};
}

void DownloadQueue::settleUnfinished(UnfinishedReason reason) {
    if (m_memory.unfinished == nullptr || m_target.empty()) return;
    if (m_env.fileSystem.exists(m_partial + std::string(kControlFileSuffix))) {
        m_memory.unfinished->put(unfinishedRecord(reason));
    } else {
        m_memory.unfinished->remove(m_target);
    }
}

void DownloadQueue::recordJob(JobOutcome outcome, const std::string& cause, ChecksumResult checksum) {
    if (m_memory.history == nullptr || m_jobRecorded || m_index >= m_env.jobs.size()) return;
    m_jobRecorded = true;
    const DownloadJob& job = m_env.jobs[m_index];
    HistoryRecord record;
    record.entryName = job.entryName;
    record.address = job.url;
    record.filePath = m_target;
    record.size = outcome == JobOutcome::Finished && !m_target.empty() ? m_env.fileSystem.fileSize(m_target)
                                                                       : m_served.size;
    record.checksum = checksum;
    record.time = UtcTimestamp(std::chrono::system_clock::now());
    record.outcome = outcome;
    record.cause = cause;
    m_memory.history->append(record);
}

void DownloadQueue::finishQueue() {
    m_reporter.selectPage(0);
    m_running = false;
    m_reporter.queueChanged();
    if (m_failed) {
        reportEnd(RequestOutcome::Failed, m_lastFailure);
        return;
    }
    if (m_finishing == Finishing::Batch) {
        reportEnd(RequestOutcome::Done, "下载完成！");
        m_reporter.showMessage("下载完成！", MessageIcon::Information, true, {});
        return;
    }
    if (m_reporter.runAfterDownload() && !m_singleTarget.empty()) {
        LaunchDownloaded(m_env.launcher, m_singleTarget, m_singleParameter);
    }
    const std::string done = m_singleName + (m_alreadyThere ? " 已下载,文件校验无误" : " 下载完成！");
    reportEnd(RequestOutcome::Done, done);
    m_reporter.showMessage(done, MessageIcon::Information, true, {});
}

void DownloadQueue::reportEnd(RequestOutcome outcome, const std::string& text) {
    if (!m_endReported) {
        m_endReported = true;
        m_reporter.requestEnded(outcome, text);
    }
}

// The messages name the download folder's volume: a drive by its root ("D:\\"), a mount point by its
// path with a blank after it ("/mnt/data ", the system's volume "系统分区 / ").
std::string DownloadQueue::volumeName() const {
    const std::string dir = m_env.downloadDir();
    const char separator = m_env.fileSystem.separator();
    const std::optional<platform::Volume> volume = m_env.volumes.volumeOf(dir);
    std::string root = volume ? volume->root : dir;
    if (root.empty() || root.back() != separator) {
        root += separator;
    }
    return VolumeNameInText(root, volume && volume->isSystemDrive);
}

// The space threshold is 100 MiB, although the text names 10 GB.
std::string DownloadQueue::failureText(const DownloadJob& job, bool checksumFailed) const {
    const std::string root = volumeName();
    const std::optional<platform::Volume> volume = m_env.volumes.volumeOf(m_env.downloadDir());
    if (volume && volume->freeBytes) {
        const double freeMiB = static_cast<double>(*volume->freeBytes) / 1024.0 / 1024.0;
        if (!(freeMiB - 100.0 > 0.0000001)) {
            return root + kSpaceText;
        }
    }
    if (m_monitor.checksumPhase() == 1 || checksumFailed) {
        return job.entryName + std::string(kChecksumFailure);
    }
    return job.entryName + " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、" + root +
           "磁盘空间不足";
}

std::string DownloadQueue::checksumFailureText(const DownloadJob& job, const platform::FileDigest& digest) {
    std::string text = job.entryName + std::string(kChecksumFailure);
    switch (digest.status) {
        case platform::FileDigest::Status::Ok:
            text += "\r\n" + FailureCause({true, false, 32, {}});  // a mismatch
            break;
        case platform::FileDigest::Status::Missing:
            text += "\r\n下载的文件在校验前已被删除或移走";
            break;
        case platform::FileDigest::Status::NotAFile:
            text += "\r\n下载位置上不是普通文件,无法校验";
            break;
        case platform::FileDigest::Status::Changed:
            text += "\r\n下载的文件在校验时被改动";
            break;
        case platform::FileDigest::Status::Unreadable:
        case platform::FileDigest::Status::Stopped:
            text += "\r\n无法读取下载的文件: " + digest.error;
            break;
    }
    return text;
}

}  // namespace ovelin::download
