#include "download/download_queue.h"

#include "catalogue/ini_file.h"
#include "download/aria2_command.h"
#include "download/aria2_summary.h"
#include "download/failure_cause.h"
#include "download/url_resolver.h"
#include "storage/path_utils.h"

namespace ovelin::download {

namespace {
constexpr std::string_view kChecksumFailure = " 文件损坏,校验失败,请重试！";
constexpr const char* kSpaceText = "空间不足,下载失败,请清理出大于10GB的空间后重试！";
}  // namespace

DownloadQueue::DownloadQueue(DownloadEnvironment environment, JobRunner& runner, ChecksumVerifier& verifier,
                             DownloadReporter& reporter, const ProgressMonitor& monitor, SizeQuery* sizeQuery)
    : m_env(std::move(environment)),
      m_runner(runner),
      m_verifier(verifier),
      m_reporter(reporter),
      m_monitor(monitor),
      m_sizeQuery(sizeQuery) {}

std::string DownloadQueue::readEntry(const std::string& entryName, std::string_view key) const {
    return m_env.ini.ReadIniValue(m_env.catalogueCopy, entryName, key);
}

DownloadJob DownloadQueue::makeJob(const std::string& entryName, const EntrySource& source) const {
    // The checksum that goes with the address chosen for this machine, never another one's.
    return DownloadJob{source.url, readEntry(entryName, "File"), entryName,
                       ChooseChecksum(readEntry(entryName, source.checksumKey(kSha256Key)),
                                      readEntry(entryName, source.checksumKey(kMd5Key))),
                       1};
}

void DownloadQueue::StartSingleDownload(const std::string& entryName) {
    // The download page hides the controls that start requests; a request that still arrives
    // must not disturb the running one.
    if (m_running) {
        return;
    }
    const EntrySource source = ResolveEntrySource(m_env.ini, m_env.catalogueCopy, entryName, m_env.system);
    if (IsBlank(source.url)) {
        m_reporter.showMessage("下载地址为空！", MessageIcon::Error, true, {});
        return;
    }
    m_reporter.selectPage(1);
    m_env.jobs.clear();
    m_reporter.setLabel("透明标签35", "正在获取...");
    m_reporter.setLabel("透明标签33", m_env.downloadDir());
    m_singleName = entryName;
    m_singleParameter = readEntry(entryName, "parameter");
    m_env.jobs.push_back(makeJob(entryName, source));
    ProcessJobQueue(Finishing::Single);
}

void DownloadQueue::StartBatchDownload(const std::vector<std::string>& tickedEntryNames) {
    if (m_running) {
        return;
    }
    if (tickedEntryNames.empty()) {
        m_reporter.showMessage("请选择要下载的软件！", MessageIcon::Warning, false, {});
        return;
    }
    m_reporter.selectPage(1);
    m_env.jobs.clear();
    m_reporter.setLabel("透明标签35", "正在获取...");
    m_reporter.setLabel("透明标签33", m_env.downloadDir());
    for (const std::string& name : tickedEntryNames) {
        const EntrySource source = ResolveEntrySource(m_env.ini, m_env.catalogueCopy, name, m_env.system);
        if (!IsBlank(source.url)) {
            m_env.jobs.push_back(makeJob(name, source));
        }
    }
    ProcessJobQueue(Finishing::Batch);
}

void DownloadQueue::ProcessJobQueue(Finishing finishing) {
    m_finishing = finishing;
    m_failed = false;
    m_endReported = false;
    m_index = 0;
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
    const std::string dir = m_env.downloadDir();
    m_reporter.setLabel("透明标签4", job.entryName);
    resetNumbers();

    // The target must stay inside the download folder, whatever the catalogue says; the file is
    // where aria2 really writes it (a name of quotes only, or a path too long for the platform,
    // would otherwise send it outside the folder). An empty "File" lets aria2 name the file after
    // the address; its path is learned from aria2's summary.
    const std::optional<Aria2Output> output = ResolveJobOutput(dir, job.file, m_env.fileSystem);
    if (!output) {
        m_target.clear();
        ReportFailedJob(job.entryName + " 下载失败,保存的文件名无效！");
        return;
    }
    m_output = output;
    m_folder = dir;
    m_target = output->name.empty() ? std::string() : output->path();
    if (m_finishing == Finishing::Single) {
        m_singleTarget = m_target;
    }
    m_reporter.progressStarted();
    // An address that is not a download address is never handed to aria2 (it could be read as an
    // option); the job fails like one whose link is dead, and nothing is deleted.
    if (!IsDownloadableAddress(job.url)) {
        m_reporter.progressStopped();
        m_failed = true;
        ReportFailedJob(failureText(job, false) + "\r\n原因: 下载地址不是 http、https、ftp 或 sftp 地址");
        return;
    }
    if (m_sizeQuery == nullptr) {
        beginDownload();
        return;
    }
    // A file that cannot fit fails before anything is written; the answer comes from the event loop.
    m_phase = Phase::Sizing;
    m_sizeQuery->start(job.url, [this](std::optional<std::uint64_t> size) { sizeLearned(size); });
}

void DownloadQueue::resetNumbers() {
    // The previous job's figures would otherwise stand until aria2's first readout.
    const std::string pending = "正在获取...";
    m_reporter.setLabel("透明标签35", pending);
    m_reporter.setLabel("透明标签30", pending);
    m_reporter.setLabel("透明标签29", pending);
    m_reporter.setLabel("透明标签21", "0%");
}

void DownloadQueue::sizeLearned(std::optional<std::uint64_t> size) {
    m_phase = Phase::Idle;
    if (const std::optional<std::string> shortage = spaceShortage(size)) {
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
    if (!m_target.empty() && m_env.fileSystem.exists(m_target + ".aria2")) {
        kept = m_env.fileSystem.fileSize(m_target).value_or(0);
    }
    const std::uint64_t needed = *size > kept ? *size - kept : 0;
    if (needed <= *volume->freeBytes) {
        return std::nullopt;
    }
    return "原因: 文件大小 " + SizeText(*size) + ",下载目录所在磁盘只剩 " + SizeText(*volume->freeBytes) +
           " 可用";
}

void DownloadQueue::beginDownload() {
    std::string dir = m_folder;
    storage::CreateDirectoryTree(dir, m_env.fileSystem);  // a failure shows in the job's verdict
    m_continued = !m_target.empty() && PrepareLeftover(m_target, m_env.fileSystem);
    m_restarted = false;
    startAria2();
}

void DownloadQueue::startAria2() {
    const DownloadJob& job = m_env.jobs[m_index];
    m_phase = Phase::Aria2;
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
    if (m_target.empty()) {
        // aria2 chose the name: its summary says which file it wrote (nothing outside the folder).
        m_target = SummaryPath(result.output, m_output->directory, m_env.fileSystem.separator()).value_or("");
        if (m_finishing == Finishing::Single) {
            m_singleTarget = m_target;
        }
    }
    if (m_cancelled) {
        // aria2 was asked to stop and kept its partial and control file for the next attempt. One
        // that finished by itself before it saw the request has left a complete file that was
        // never checked: a cancelled request keeps no such file where it could be taken for the
        // published one.
        if (IsDownloadCompleted(result.output) && job.checksum && !m_target.empty()) {
            RemoveJobFiles(m_target, m_env.fileSystem);
        }
        finishCancelled();
        return;
    }
    if (!IsDownloadCompleted(result.output)) {
        if (m_continued && !m_restarted && IsTotalLengthMismatch(result.output)) {
            // The kept partial belongs to an older release of the file: it can never be finished,
            // so it goes and the download begins afresh, once, without troubling the user.
            RemoveJobFiles(m_target, m_env.fileSystem);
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
        if (!askedToStop && result.ending != JobResult::Ending::NotStarted && !m_target.empty()) {
            RemoveJobFiles(m_target, m_env.fileSystem);
        }
        m_reporter.progressStopped();
        const Aria2Ending ending{
            result.ending != JobResult::Ending::NotStarted, result.ending == JobResult::Ending::Crashed,
            result.ending == JobResult::Ending::Exited ? std::optional<int>(result.exitStatus) : std::nullopt,
            result.output};
        ReportFailedJob(failureText(job, false) + "\r\n" + FailureCause(ending));
        return;
    }
    if (!job.checksum || m_target.empty()) {
        jobSucceeded();
        return;
    }
    // The file is started or reported as downloaded only once it has matched.
    m_phase = Phase::Verifying;
    m_reporter.showOutputChunk(ChecksumReadout(0, m_env.fileSystem.fileSize(m_target).value_or(0)));
    m_verifier.start(
        m_target, job.checksum->algorithm,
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
            RemoveJobFiles(m_target, m_env.fileSystem);
        }
        finishCancelled();
        return;
    }
    if (digest.status == platform::FileDigest::Status::Ok && digest.hex == job.checksum->hex) {
        m_reporter.showOutputChunk(ChecksumReadout(digest.size, digest.size));
        jobSucceeded();
        return;
    }
    // A file that is not the published one is never kept where it could be taken for it. A folder
    // or link found there instead is left alone (removeFile deletes neither a folder nor what a
    // link points to).
    if (digest.status != platform::FileDigest::Status::Missing) {
        RemoveJobFiles(m_target, m_env.fileSystem);
    }
    m_reporter.progressStopped();
    ReportFailedJob(checksumFailureText(job, digest));
}

void DownloadQueue::jobSucceeded() {
    m_reporter.progressStopped();
    const DownloadJob& job = m_env.jobs[m_index];
    if (m_finishing == Finishing::Batch && m_reporter.runAfterDownload() && !m_target.empty()) {
        LaunchDownloaded(m_env.launcher, m_target, readEntry(job.entryName, "parameter"));
    }
    ++m_index;
    runNext();
}

void DownloadQueue::ReportFailedJob(const std::string& text) {
    m_failed = true;
    m_phase = Phase::Message;
    m_lastFailure = text;
    // The last job's failure ends the request: nothing runs while its message waits.
    if (m_index + 1 >= m_env.jobs.size()) {
        reportEnd(RequestOutcome::Failed, text);
    }
    // The next job starts only once the user has closed the message.
    m_reporter.showMessage(text, MessageIcon::Warning, true, [this] {
        m_phase = Phase::Idle;
        if (m_cancelled) {
            finishCancelled();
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
    m_reporter.progressStopped();
    m_reporter.selectPage(0);
    reportEnd(RequestOutcome::Cancelled, "已取消下载");
    m_reporter.showMessage("已取消下载", MessageIcon::Information, true, {});
}

void DownloadQueue::finishQueue() {
    m_reporter.selectPage(0);
    m_running = false;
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
    reportEnd(RequestOutcome::Done, m_singleName + " 下载完成！");
    m_reporter.showMessage(m_singleName + " 下载完成！", MessageIcon::Information, true, {});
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
