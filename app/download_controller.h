#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/message_box.h"
#include "download/download_queue.h"
#include "download/download_reporter.h"
#include "download/progress_monitor.h"
#include "platform/file_system.h"
#include "platform/process_table.h"
#include "platform/system_info.h"
#include "platform/volumes.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/process_launcher.h"
#include "runtime/progress_ticker.h"
#include "runtime/qt_checksum_verifier.h"
#include "runtime/qt_retry_timer.h"
#include "runtime/qt_size_query.h"
#include "ui/control_role.h"

namespace ovelin::app {

class DownloadPage;
class MainWindow;

// What downloads need from the process-wide state.
struct DownloadSetup {
    std::string workDir;                       // holds "dir.dll" and "KwuAria2c.exe"
    std::function<std::string()> downloadDir;  // the current download folder
    const platform::SystemInfo& system;
    platform::FileSystem& fileSystem;
    const platform::Volumes& volumes;
    platform::ProcessTable& processes;
    catalogue::IniFile& ini;   // the process's INI reader
    download::JobQueue& jobs;  // the process-wide job queue
    std::string opener = {};   // opens files that are not programs; empty: the platform's way
    // Where ended jobs are recorded and unfinished ones remembered; null: nothing is kept.
    download::DownloadHistory* history = nullptr;
    download::UnfinishedJobs* unfinished = nullptr;
    // The waits before a job whose way to the server failed is tried again (see DownloadEnvironment).
    std::vector<std::chrono::milliseconds> retryWaits = download::DefaultRetryWaits();
    // What the user's settings ask of aria2 for a job (see DownloadEnvironment); empty: the defaults.
    std::function<download::Aria2Options(const std::string& url)> aria2Options = {};
};

// Connects the download queue to the main window: the download page's figures, queue and pause
// state, the page shown, the notice bar and the "已下载" marks of the catalogue page.
class DownloadController : public QObject, private download::DownloadReporter {
    Q_OBJECT
  public:
    // With a `sizeProbe`, every job first learns its file's size (off the window thread) and fails
    // at once when it cannot fit. The window outlives the controller.
    // Gives the running aria2 a new overall limit at once where its control interface allows
    // (the Windows aria2); elsewhere the limit applies from the next start.
    bool changeSpeedLimit(std::int64_t bytesPerSecond) { return m_runner.changeSpeedLimit(bytesPerSecond); }

    DownloadController(MainWindow& window, DownloadSetup setup, MessageBox& messageBox,
                       std::shared_ptr<platform::FileSizeProbe> sizeProbe = nullptr);
    ~DownloadController() override;

    void StartSingleDownload(const std::string& entryName);
    // Downloads the ticked rows of the check list "超级列表框1", in row order.
    void StartBatchDownload();
    // "取消下载": while other entries wait (or paused ones are out of line), asks first whether to
    // cancel the current job only (the queue goes on, see DownloadQueue::CancelCurrent), all of
    // them (DownloadQueue::Cancel) or nothing; otherwise cancels at once.
    void CancelDownload();
    bool isRunning() const;
    // See DownloadQueue::Pause, Resume, Retry and ResumeUnfinished.
    bool PauseDownload();
    void ResumeDownload();
    void Retry(const std::string& entryName);
    std::size_t ResumeUnfinished();

    // The queue itself, for what the download page and the tiles show: positionText(),
    // waitingEntries(), removeWaiting(), isPaused(), canPause(), isDownloaded(), history(),
    // unfinished().
    download::DownloadQueue& queue() { return *m_queue; }
    const download::DownloadQueue& queue() const { return *m_queue; }
    // The records the queue writes (null when there are none), for the history page's own
    // changes (DownloadHistory::remove) and the start's offer to continue unfinished jobs.
    download::DownloadHistory* history() const { return m_setup.history; }
    download::UnfinishedJobs* unfinished() const { return m_setup.unfinished; }
    // "暂停" / "继续" on the download page.
    void PauseOrResume();
    // Takes the waiting entry shown in row `row` of the waiting list out of the queue.
    void RemoveWaiting(int row);
    // The same for several rows of the waiting list (waiting entries, then paused ones).
    void RemoveWaitingRows(const QList<int>& rows);
    // "全部移出": every waiting and paused entry leaves the queue.
    void RemoveAllWaiting();
    // "上移" / "下移": the waiting entries of these rows move `delta` places, together.
    void MoveWaitingRows(const QList<int>& rows, int delta);
    // "继续" beside the list: the paused entries of these rows go back in line.
    void ResumeWaitingRows(const QList<int>& rows);
    // "全部暂停" / "全部继续": see DownloadQueue::PauseAll and ResumeAll.
    void PauseAll();
    void ResumeAll();
    // The window closes for good: see DownloadQueue::HoldForExit; then ownAria2().end().
    void HoldForExit() { m_queue->HoldForExit(); }
    // Something transfers or is checked: a close must ask. Paused, parked and held jobs are kept
    // in the unfinished list and continue at the next start, so they need no question.
    bool isTransferring() const;
    // The current job's progress in percent as the bar shows it; -1 while none is known.
    int currentPercent() const { return m_queue->isRunning() ? m_percent : -1; }
    // The "已下载" marks of the shown tiles and check-list rows, from the queue's isDownloaded.
    void RefreshDownloadedMarks();
    // A downloaded file or a folder, with the desktop's default application; failures are told.
    void OpenPath(const std::string& path);

    // The aria2 the runner started: the only one the close flows count and end.
    runtime::OwnAria2& ownAria2() { return m_runner; }

    // The handler of "时钟1".
    void OnProgressTimer();
    const download::ProgressMonitor& monitor() const { return m_monitor; }

  signals:
    // A request that ran has ended; `text` is what its message says (the desktop notification
    // is connected here).
    void downloadRequestEnded(download::RequestOutcome outcome, const std::string& text);
    // The queue's content or state changed (see DownloadReporter::queueChanged).
    void downloadQueueChanged();
    // A job failed; emitted just before its failure message is shown, which the window may
    // extend with "重试" calling Retry(entryName).
    void downloadJobFailed(const std::string& entryName, const std::string& text);

  private:
    // DownloadReporter
    void requestStarted(const std::string& folder) override;
    void requestStopped() override;
    void jobStarted(const std::string& entryName) override;
    void showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                     std::function<void()> closed) override;
    bool runAfterDownload() const override;
    // Asked once the queue has gone on (the next job does not wait for the answer); 否 is the default.
    void confirmRun(const std::string& question, const std::string& reason, std::function<void(bool)> answer) override;
    void progressStarted() override;
    void showOutputChunk(const std::string& chunk) override;
    void progressStopped() override;
    void jobPaused() override;
    void jobResumed() override;
    void requestEnded(download::RequestOutcome outcome, const std::string& text) override;
    void queueChanged() override;
    void jobFailed(const std::string& entryName, const std::string& text) override;
    void requestQueued(std::size_t position) override;
    void jobFailedOnTheWay(const std::string& entryName, const std::string& text) override;
    void failuresEnded(const std::vector<std::pair<std::string, std::string>>& failures,
                       const std::string& summary) override;
    // The entries of the waiting list's rows: waiting ones, then paused ones.
    std::vector<std::string> rowEntries(const QList<int>& rows) const;
    // "正在获取..." in the figures of a job that has not had a readout yet.
    void showPendingFigures();

    // The queue's controls of the download page: position, waiting entries, pause and the way back.
    void showQueue();
    void showPauseState();
    // An outcome that needs no answer, as a notice bar while the window is active; false when it
    // must be a message box.
    bool showNotice(const std::string& text);
    void scheduleMarksRefresh();
    void markHistory();

    MainWindow& m_window;
    DownloadPage& m_page;
    DownloadSetup m_setup;
    MessageBox& m_messageBox;
    runtime::Aria2ProcessRunner m_runner;
    runtime::QtChecksumVerifier m_verifier;
    std::unique_ptr<runtime::QtSizeQuery> m_sizeQuery;
    runtime::QtRetryTimer m_retryTimer;
    runtime::ProcessLauncher m_launcher;
    runtime::ProcessLauncher m_opener;         // "打开" and "打开所在目录" of a notice
    std::string m_failedEntry;                 // the job whose failure message shows next offers "重试"
    std::size_t m_historySeen = 0;             // history records of earlier requests
    std::vector<std::string> m_finishedFiles;  // files the last request finished
    bool m_marksRefreshPending = false;
    bool m_pageShown = false;  // the running request has shown the download page
    int m_percent = -1;        // the bar's last percent of the current job
    download::ProgressMonitor m_monitor;
    runtime::ProgressTicker m_ticker;
    std::unique_ptr<download::DownloadQueue> m_queue;
};

}  // namespace ovelin::app
