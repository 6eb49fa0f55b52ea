#include "download/download_queue.h"

#include "catalogue/ini_file.h"
#include "download/aria2_command.h"
#include "download/failure_cause.h"
#include "download/url_resolver.h"
#include "storage/path_utils.h"

namespace ovelin::download {

DownloadQueue::DownloadQueue(DownloadEnvironment environment, JobRunner& runner, DownloadReporter& reporter,
                             const ProgressMonitor& monitor)
    : m_env(std::move(environment)), m_runner(runner), m_reporter(reporter), m_monitor(monitor) {}

std::string DownloadQueue::readEntry(const std::string& entryName, std::string_view key) const {
    return m_env.ini.ReadIniValue(m_env.catalogueCopy, entryName, key);
}

DownloadJob DownloadQueue::makeJob(const std::string& entryName, const std::string& url) const {
    return DownloadJob{url, readEntry(entryName, "File"), entryName, std::string(), 1};
}

void DownloadQueue::StartSingleDownload(const std::string& entryName) {
    // The download page hides the controls that start requests; a request that still arrives
    // must not disturb the running one.
    if (m_running) {
        return;
    }
    const std::string url = ResolveEntryUrl(m_env.ini, m_env.catalogueCopy, entryName, m_env.system);
    if (IsBlank(url)) {
        m_reporter.showMessage("下载地址为空！", MessageIcon::Error, true, {});
        return;
    }
    m_reporter.selectPage(1);
    m_env.jobs.clear();
    m_reporter.setLabel("透明标签35", "正在获取...");
    m_reporter.setLabel("透明标签33", m_env.downloadDir());
    m_singleName = entryName;
    m_singleParameter = readEntry(entryName, "parameter");
    m_env.jobs.push_back(makeJob(entryName, url));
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
        const std::string url = ResolveEntryUrl(m_env.ini, m_env.catalogueCopy, name, m_env.system);
        if (!IsBlank(url)) {
            m_env.jobs.push_back(makeJob(name, url));
        }
    }
    ProcessJobQueue(Finishing::Batch);
}

void DownloadQueue::ProcessJobQueue(Finishing finishing) {
    m_finishing = finishing;
    m_failed = false;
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
    std::string dir = m_env.downloadDir();
    storage::CreateDirectoryTree(dir, m_env.fileSystem);  // a failure shows in the job's verdict
    m_reporter.setLabel("透明标签4", job.entryName);

    // The target must stay inside the download folder, whatever the catalogue says.
    const std::optional<std::string> target = JoinTargetPath(dir, job.file, m_env.fileSystem.separator());
    if (!target) {
        m_target.clear();
        ReportFailedJob(job.entryName + " 下载失败,保存的文件名无效！");
        return;
    }
    // The file is where aria2 really writes it: a name of quotes only, or a path too long for the
    // platform, would otherwise send it outside the folder or give aria2 no name at all.
    const std::optional<Aria2Output> output = ResolveAria2Output(*target, m_env.fileSystem);
    if (!output) {
        m_target.clear();
        ReportFailedJob(job.entryName + " 下载失败,保存的文件名无效！");
        return;
    }
    m_target = output->path();
    if (m_finishing == Finishing::Single) {
        m_singleTarget = m_target;
    }
    m_reporter.progressStarted();
    // An address that is not a download address is never handed to aria2 (it could be read as an
    // option); the job fails like one whose link is dead, and nothing is deleted.
    if (!IsDownloadableAddress(job.url)) {
        m_reporter.progressStopped();
        m_failed = true;
        ReportFailedJob(failureText(job, false));
        return;
    }
    PrepareLeftover(m_target, m_env.fileSystem);
    const std::vector<std::string> args = BuildAria2Arguments(*output, job.url, job.md5);
    m_runner.start(
        m_env.aria2Executable, args, output->directory,
        [this](const std::string& chunk) { m_reporter.showOutputChunk(chunk); },
        [this](const std::string& output) { jobEnded(output); });
}

void DownloadQueue::jobEnded(const std::string& output) {
    m_reporter.progressStopped();
    const DownloadJob& job = m_env.jobs[m_index];
    if (!IsDownloadCompleted(output)) {
        // A failed target is deleted, except a partial one of more than 4096 KiB that aria2 can
        // continue (it wrote its control file when it was ended): the next attempt resumes it.
        const bool resumable = m_env.fileSystem.exists(m_target + ".aria2") &&
                               m_env.fileSystem.fileSize(m_target).value_or(0) / 1024 > 4096;
        if (!resumable) {
            m_env.fileSystem.removeFile(m_target);
        }
        ReportFailedJob(failureText(job, HasChecksumError(output)));
        return;
    }
    if (m_finishing == Finishing::Batch && m_reporter.runAfterDownload()) {
        LaunchDownloaded(m_env.launcher, m_target, readEntry(job.entryName, "parameter"));
    }
    ++m_index;
    runNext();
}

void DownloadQueue::ReportFailedJob(const std::string& text) {
    m_failed = true;
    // The next job starts only once the user has closed the message.
    m_reporter.showMessage(text, MessageIcon::Warning, true, [this] {
        ++m_index;
        runNext();
    });
}

void DownloadQueue::finishQueue() {
    m_reporter.selectPage(0);
    m_running = false;
    if (m_failed) {
        return;
    }
    if (m_finishing == Finishing::Batch) {
        m_reporter.showMessage("下载完成！", MessageIcon::Information, true, {});
        return;
    }
    if (m_reporter.runAfterDownload()) {
        LaunchDownloaded(m_env.launcher, m_singleTarget, m_singleParameter);
    }
    m_reporter.showMessage(m_singleName + " 下载完成！", MessageIcon::Information, true, {});
}

// The messages name the download folder's volume: a drive by its root ("D:\"), a mount point by its
// path with a blank after it ("/mnt/data ", the system's volume "系统分区 / "). The space threshold is 100
// MiB, although the text names 10 GB.
std::string DownloadQueue::failureText(const DownloadJob& job, bool checksumFailed) const {
    const std::string dir = m_env.downloadDir();
    const char separator = m_env.fileSystem.separator();
    const std::optional<platform::Volume> volume = m_env.volumes.volumeOf(dir);
    std::string root = volume ? volume->root : dir;
    if (root.empty() || root.back() != separator) {
        root += separator;
    }
    root = VolumeNameInText(root, volume && volume->isSystemDrive);
    if (volume && volume->freeBytes) {
        const double freeMiB = static_cast<double>(*volume->freeBytes) / 1024.0 / 1024.0;
        if (!(freeMiB - 100.0 > 0.0000001)) {
            return root + "空间不足,下载失败,请清理出大于10GB的空间后重试！";
        }
    }
    if (m_monitor.checksumPhase() == 1 || checksumFailed) {
        return job.entryName + " 文件损坏,校验失败,请重试！";
    }
    return job.entryName + " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、" + root +
           "磁盘空间不足";
}

}  // namespace ovelin::download
