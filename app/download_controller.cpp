/*
 * Connects the main window's pages to a download queue. The controller owns the runner, verifier,
 * size query, launcher, opener and progress ticker, builds the queue from the setup, and acts as
 * the queue's reporter. User actions from the pages become queue calls followed by showQueue,
 * which redraws the queue list and the pause and whole-queue controls from the queue's state. The
 * queue reports back through the reporter methods, which switch pages, drive the ticker and show
 * outcomes in the notice bar or in message boxes. m_historySeen marks where the current request's
 * history records begin, so requestEnded can pick out the files that request finished.
 */
#include "app/download_controller.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>

#include "app/catalogue_page.h"
#include "app/download_page.h"
#include "app/main_window.h"
#include "download/aria2_command.h"
#include "download/download_messages.h"
#include "download/time_left.h"
#include "storage/path_utils.h"
#include "ui/control_role.h"
#include "ui/notice_bar.h"

namespace ovelin::app {

namespace {
// How long an outcome stays in the notice bar when nobody closes it.
constexpr int kNoticeMs = 8000;
}  // namespace

// A size query exists only when a size probe is given; otherwise the queue receives a null pointer
// for it.
DownloadController::DownloadController(MainWindow& window, DownloadSetup setup, MessageBox& messageBox,
                                       std::shared_ptr<platform::FileSizeProbe> sizeProbe)
    : QObject(&window),
      m_window(window),
      m_page(window.downloadPage()),
      m_setup(std::move(setup)),
      m_messageBox(messageBox),
      m_runner(this),
      m_verifier(this),
      m_sizeQuery(sizeProbe != nullptr ? std::make_unique<runtime::QtSizeQuery>(std::move(sizeProbe))
                                       : nullptr),
      m_launcher(
          [this](const std::string& path, const std::string& cause) {
              m_messageBox.inform(&m_window, "无法运行下载的文件：" + path + "\n原因: " + cause,
                                  download::MessageIcon::Warning, true, {});
          },
          QString::fromStdString(m_setup.opener), this),
      m_opener(
          [this](const std::string& path, const std::string& cause) {
              m_messageBox.inform(&m_window, "无法打开：" + path + "\n原因: " + cause,
                                  download::MessageIcon::Warning, false, {});
          },
          QString::fromStdString(m_setup.opener), this),
      m_ticker(m_page.progressTimer(), m_runner, m_verifier, m_monitor, [this] { OnProgressTimer(); }) {
    const std::string workDir = m_setup.workDir;
    // dir.dll and the aria2 executable are joined into the work folder through the setup's file
    // system.
    download::DownloadEnvironment env{
        storage::JoinPath(m_setup.fileSystem, workDir, "dir.dll"),
        storage::JoinPath(m_setup.fileSystem, workDir, download::kAria2FileName),
        m_setup.downloadDir,
        m_setup.system,
        m_setup.fileSystem,
        m_setup.volumes,
        m_launcher,
        m_setup.ini,
        m_setup.jobs,
        workDir,  // the targets' locks: every window and command of this user shares them
        &m_retryTimer,
        m_setup.retryWaits,
        m_setup.aria2Options};
    // The controller passes itself as the reporter, so each queue report arrives in one of the
    // reporter methods of this object.
    download::DownloadReporter& reporter = *this;
    m_queue = std::make_unique<download::DownloadQueue>(
        std::move(env), m_runner, m_verifier, reporter, m_monitor, m_sizeQuery.get(),
        download::DownloadMemory{m_setup.history, m_setup.unfinished});
    // Starting m_historySeen at the current record count keeps records from earlier runs out of
    // the first request's finished files.
    if (const download::DownloadHistory* history = m_queue->history()) {
        m_historySeen = history->records().size();
    }
    // Tiles and rows filled later get their marks as soon as they are there.
    connect(&m_window.cataloguePage(), &CataloguePage::entriesAdded, this,
            &DownloadController::scheduleMarksRefresh);
    // The queue's own controls of the download page.
    connect(&m_page, &DownloadPage::removeRowsRequested, this, &DownloadController::RemoveWaitingRows);
    connect(&m_page, &DownloadPage::removeAllRequested, this, &DownloadController::RemoveAllWaiting);
    connect(&m_page, &DownloadPage::moveRowsRequested, this, &DownloadController::MoveWaitingRows);
    connect(&m_page, &DownloadPage::resumeRowsRequested, this, &DownloadController::ResumeWaitingRows);
    connect(&m_page, &DownloadPage::pauseAllClicked, this, &DownloadController::PauseAll);
    connect(&m_page, &DownloadPage::resumeAllClicked, this, &DownloadController::ResumeAll);
    // The queue state is drawn once, so the page is right before any report arrives.
    showQueue();
}

DownloadController::~DownloadController() = default;

void DownloadController::StartSingleDownload(const std::string& entryName) {
    // markHistory comes before the start call, so the new request's records are counted from this
    // point.
    markHistory();
    m_queue->StartSingleDownload(entryName);
}

void DownloadController::markHistory() {
    // Records before a new request are not its files (the history dialog may have removed some).
    if (!m_queue->isRunning()) {
        if (const download::DownloadHistory* history = m_queue->history()) {
            m_historySeen = history->records().size();
        }
    }
}

void DownloadController::StartBatchDownload() {
    const std::vector<std::string> names = m_window.cataloguePage().tickedEntries();
    markHistory();
    m_queue->StartBatchDownload(names);
}

void DownloadController::CancelDownload() {
    // others counts waiting and paused entries; when nothing runs or none are left, one Cancel is
    // enough and no question is asked.
    const std::size_t others = m_queue->waitingEntries().size() + m_queue->pausedEntries().size();
    if (!m_queue->isRunning() || others == 0) {
        m_queue->Cancel();
        return;
    }
    // The enum values follow the button order: 0 cancels the current download, 1 cancels all, 2
    // cancels nothing.
    enum Choice : std::size_t { Current, All, Keep };
    const std::size_t choice =
        m_messageBox.askChoice(&m_window, "还有 " + std::to_string(others) + " 个等待中的下载,要取消哪些？",
                               {"取消当前下载", "取消全部", "不取消"}, Keep);
    if (choice == Current) {
        m_queue->CancelCurrent();
    } else if (choice == All) {
        m_queue->Cancel();
    }
}

bool DownloadController::isTransferring() const {
    // False only when everything left in the queue is paused.
    return !m_queue->onlyPaused();
}

bool DownloadController::isRunning() const {
    return m_queue->isRunning();
}

bool DownloadController::PauseDownload() {
    return m_queue->Pause();
}

void DownloadController::ResumeDownload() {
    m_queue->Resume();
}

void DownloadController::Retry(const std::string& entryName) {
    m_queue->Retry(entryName);
}

std::size_t DownloadController::ResumeUnfinished() {
    markHistory();
    return m_queue->ResumeUnfinished();
}

void DownloadController::PauseOrResume() {
    if (m_queue->isPaused()) {
        m_queue->Resume();
    } else {
        m_queue->Pause();
    }
    showQueue();
}

// Rows of the download page's list are numbered waiting entries first, then paused ones; with 2
// waiting and 1 paused, row 2 is the paused entry. Rows out of range are dropped.
std::vector<std::string> DownloadController::rowEntries(const QList<int>& rows) const {
    std::vector<std::string> entries = m_queue->waitingEntries();
    const std::vector<std::string> paused = m_queue->pausedEntries();
    entries.insert(entries.end(), paused.begin(), paused.end());
    std::vector<std::string> chosen;
    for (int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < entries.size()) {
            chosen.push_back(entries[static_cast<std::size_t>(row)]);
        }
    }
    return chosen;
}

void DownloadController::RemoveWaitingRows(const QList<int>& rows) {
    for (const std::string& entry : rowEntries(rows)) m_queue->removeWaiting(entry);
    showQueue();
}

void DownloadController::RemoveAllWaiting() {
    QList<int> rows;
    // Counts the same rows rowEntries numbers, so every waiting and every paused entry is removed.
    const std::size_t count = m_queue->waitingEntries().size() + m_queue->pausedEntries().size();
    for (std::size_t i = 0; i < count; ++i) rows.append(static_cast<int>(i));
    RemoveWaitingRows(rows);
}

void DownloadController::MoveWaitingRows(const QList<int>& rows, int delta) {
    std::vector<std::string> entries = rowEntries(rows);
    const std::vector<std::string> waiting = m_queue->waitingEntries();
    // Paused entries are dropped here, so only waiting entries are moved.
    std::erase_if(entries, [&](const std::string& entry) {
        return std::find(waiting.begin(), waiting.end(), entry) == waiting.end();
    });
    // The rows move together: the one nearest the edge they move to goes first, and none passes
    // the edge (nor the selected row that stopped there).
    if (delta > 0) std::reverse(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        // A false result means that entry could not move, and stopping there keeps the rest behind
        // it in order; when rows 0 and 1 move up, row 0 cannot move, so row 1 stays as well.
        if (!m_queue->moveWaiting(entry, delta > 0 ? 1 : -1)) break;
    }
    showQueue();
}

void DownloadController::ResumeWaitingRows(const QList<int>& rows) {
    for (const std::string& entry : rowEntries(rows)) m_queue->resumeParked(entry);
    showQueue();
}

void DownloadController::PauseAll() {
    m_queue->PauseAll();
    showQueue();
}

void DownloadController::ResumeAll() {
    m_queue->ResumeAll();
    showQueue();
}

void DownloadController::RemoveWaiting(int row) {
    // Unlike rowEntries, this row indexes the waiting entries only.
    const std::vector<std::string> waiting = m_queue->waitingEntries();
    if (row >= 0 && static_cast<std::size_t>(row) < waiting.size()) {
        m_queue->removeWaiting(waiting[static_cast<std::size_t>(row)]);
    }
    showQueue();
}

void DownloadController::scheduleMarksRefresh() {
    // Many insertions in one pass of the event loop collapse into one refresh: the flag blocks
    // further timers until the zero-delay timer has run.
    if (m_marksRefreshPending) {
        return;
    }
    m_marksRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_marksRefreshPending = false;
        RefreshDownloadedMarks();
    });
}

void DownloadController::RefreshDownloadedMarks() {
    m_window.cataloguePage().showDownloadedMarks(
        [this](const std::string& entry) { return m_queue->isDownloaded(entry); });
}

void DownloadController::showPauseState() {
    const bool paused = m_queue->isPaused();
    // Offered only while aria2 downloads: the size check and the checksum check cannot pause.
    m_page.setPauseState(paused, m_queue->isRunning() && (paused || m_queue->canPause()));
    // Pause-all is offered while running, not held, and not paused with nothing waiting;
    // resume-all is offered while running and either held, paused or holding paused entries.
    const bool running = m_queue->isRunning();
    m_page.setWholeQueueState(running && !m_queue->isHeld() && !(paused && m_queue->waitingEntries().empty()),
                              running && (m_queue->isHeld() || paused || !m_queue->pausedEntries().empty()));
}

void DownloadController::showQueue() {
    m_page.setQueue(m_queue->positionText(), m_queue->waitingEntries(), m_queue->pausedEntries());
    showPauseState();
    m_page.setRunning(m_queue->isRunning());
}

// The ticker updates a copy of the page's figures from the page's output chunk; the page is
// written only when a field changed, and the bar only when read gave a percent.
void DownloadController::OnProgressTimer() {
    download::ProgressLabels figures = m_page.figures();
    const download::ProgressLabels before = figures;
    const std::optional<int> bar = m_ticker.read(m_page.outputChunk(), figures);
    if (!(figures == before)) {
        m_page.setFigures(figures);
    }
    showPauseState();
    // The time-left line is compared as text, so an unchanged estimate causes no redraw.
    const std::string timeLeft = download::TimeLeft::line(m_monitor.timeLeftSeconds());
    if (m_page.timeLeft() != timeLeft) {
        m_page.setTimeLeft(timeLeft);
    }
    if (bar) {
        m_page.setProgressPercent(*bar);
        m_percent = *bar;
    }
}

void DownloadController::requestStarted(const std::string& folder) {
    // The download page shows once per request: a user who went back to the list to browse stays
    // there while later jobs of the request start.
    if (!m_pageShown) {
        m_pageShown = true;
        m_window.showPage(1);
    }
    download::ProgressLabels figures = m_page.figures();
    // Only the speed is reset here; jobStarted resets the other figures when each job begins.
    figures.speed = std::string(download::kPendingFigureText);
    m_page.setFigures(figures);
    m_page.setFolder(folder);
}

void DownloadController::requestStopped() {
    // Clearing the flag makes the next request show the download page again.
    m_pageShown = false;
    m_window.showPage(0);
}

void DownloadController::jobStarted(const std::string& entryName) {
    // -1 stands for no percent read yet for the new job.
    m_percent = -1;
    m_page.setEntry(entryName);
    showPendingFigures();
}

void DownloadController::jobPaused() {
    progressStopped();
}

void DownloadController::jobResumed() {
    progressStarted();
    showPendingFigures();
}

void DownloadController::showPendingFigures() {
    // The previous readout's figures would otherwise stand until aria2's first readout.
    download::ProgressLabels figures = m_page.figures();
    figures.speed = figures.done = figures.total = std::string(download::kPendingFigureText);
    figures.percent = std::string(download::kPendingPercentText);
    m_page.setFigures(figures);
}

void DownloadController::showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                                     std::function<void()> closed) {
    // Completion and cancel need no answer: a notice in the active window. Failures stay modal.
    if (icon == download::MessageIcon::Information && showNotice(text)) {
        // When the notice is shown, closed still runs, but after the current event rather than
        // inside this call.
        if (closed) {
            QTimer::singleShot(0, this, std::move(closed));
        }
        return;
    }
    // A warning that follows jobFailed gets a retry choice for that entry; std::exchange clears
    // m_failedEntry, so a later warning without a failure gets a plain box.
    if (icon == download::MessageIcon::Warning && !m_failedEntry.empty()) {
        const std::string entry = std::exchange(m_failedEntry, std::string());
        // The QPointer guards the callback: if the controller is gone when the box is answered,
        // closed still runs but no retry is made.
        QPointer<DownloadController> self(this);
        m_messageBox.informWithRetry(&m_window, text, icon, topMost,
                                     [self, entry, closed = std::move(closed)](bool retry) {
                                         if (closed) closed();
                                         if (retry && self) self->m_queue->Retry(entry);
                                     });
        return;
    }
    m_messageBox.inform(&m_window, text, icon, topMost, std::move(closed));
}

bool DownloadController::showNotice(const std::string& text) {
    // An inactive window would hide the notice, so false sends showMessage on to a message box.
    if (!m_window.isActiveWindow()) {
        return false;
    }
    std::vector<ui::NoticeBar::Action> actions;
    // "打开" is offered only when exactly one file finished; with two or more, only the folder of
    // the last file is offered.
    if (m_finishedFiles.size() == 1) {
        const std::string file = m_finishedFiles.front();
        actions.push_back(
            {QStringLiteral("打开"), QStringLiteral("openFileButton"), [this, file] { OpenPath(file); }});
    }
    if (!m_finishedFiles.empty()) {
        const std::string folder = storage::FolderOf(m_setup.fileSystem, m_finishedFiles.back());
        actions.push_back({QStringLiteral("打开所在目录"), QStringLiteral("openFolderButton"),
                           [this, folder] { OpenPath(folder); }});
    }
    m_window.noticeBar()->showNotice(QString::fromStdString(text), std::move(actions), kNoticeMs);
    return true;
}

void DownloadController::OpenPath(const std::string& path) {
    // The path is checked first, since a finished file may have been moved or deleted after the
    // notice appeared.
    if (path.empty() || !m_setup.fileSystem.exists(path)) {
        m_messageBox.inform(&m_window, "文件已不存在：" + path, download::MessageIcon::Warning, false, {});
        return;
    }
    // A failure found once the opener has ended is told by the opener's own message.
    if (!m_opener.openWithDefaultApplication(path)) {
        m_messageBox.inform(&m_window, "无法打开：" + path, download::MessageIcon::Warning, false, {});
    }
}

bool DownloadController::runAfterDownload() const {
    return m_window.runAfterDownload();
}

void DownloadController::confirmRun(const std::string& question, const std::string& /*reason*/,
                                    std::function<void(bool)> answer) {
    // The question is asked after the current event, so the modal box does not open inside the
    // queue's call; answer receives yes or no later.
    QTimer::singleShot(0, this, [this, question, answer = std::move(answer)] {
        answer(m_messageBox.askYesNo(&m_window, question));
    });
}

void DownloadController::progressStarted() {
    // The bar and the output chunk are cleared before the ticker starts, so the first tick does
    // not read the previous job's output.
    m_page.setProgressPercent(0);
    m_page.setOutputChunk(std::string());
    m_ticker.start();
    showQueue();
}

void DownloadController::showOutputChunk(const std::string& chunk) {
    m_page.setOutputChunk(chunk);
}

void DownloadController::progressStopped() {
    m_ticker.stop();
    // Clearing the time left keeps a stale estimate off the page while nothing transfers.
    m_page.setTimeLeft(std::string());
    showQueue();
}

void DownloadController::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    // The files this request finished, for the notice's "打开" and "打开所在目录".
    m_finishedFiles.clear();
    if (const download::DownloadHistory* history = m_queue->history()) {
        const auto& records = history->records();
        // Records from m_historySeen onward belong to this request; min keeps the start inside the
        // list when records were removed meanwhile, so with 10 seen and 7 left, the loop starts at
        // 7 and reads none.
        for (std::size_t i = std::min(m_historySeen, records.size()); i < records.size(); ++i) {
            if (records[i].outcome == download::JobOutcome::Finished && !records[i].filePath.empty()) {
                m_finishedFiles.push_back(records[i].filePath);
            }
        }
        m_historySeen = records.size();
    }
    // The flag is cleared for the next request, and the marks refresh through the same coalescing
    // timer.
    m_pageShown = false;
    scheduleMarksRefresh();
    emit downloadRequestEnded(outcome, text);
}

void DownloadController::queueChanged() {
    showQueue();
    emit downloadQueueChanged();
}

void DownloadController::requestQueued(std::size_t position) {
    m_window.noticeBar()->showNotice(QString::fromStdString(download::QueuedText(position)), {}, kNoticeMs);
}

void DownloadController::jobFailedOnTheWay(const std::string& entryName, const std::string& text) {
    emit downloadJobFailed(entryName, text);
}

void DownloadController::failuresEnded(const std::vector<std::pair<std::string, std::string>>& failures,
                                       const std::string& summary) {
    std::vector<std::string> entries;
    // Only the entry names are kept for the retry action; the texts reach the user through
    // summary.
    for (const auto& failed : failures) entries.push_back(failed.first);
    // No box waits for an answer: the notice stays until it is closed or answered.
    QPointer<DownloadController> self(this);
    m_window.noticeBar()->showNotice(QString::fromStdString(summary),
                                     {{QStringLiteral("重试失败的下载"), QStringLiteral("retryFailedButton"),
                                       [self, entries] {
                                           if (!self) return;
                                           // markHistory runs before the retries, so the retried
                                           // files count towards the next request's finished
                                           // files.
                                           self->markHistory();
                                           for (const std::string& entry : entries)
                                               self->m_queue->Retry(entry);
                                       }},
                                      {QStringLiteral("查看下载记录"), QStringLiteral("showHistoryButton"),
                                       [self] {
                                           if (self) emit self->m_window.historyRequested();
                                       }}},
                                     0);
}

void DownloadController::jobFailed(const std::string& entryName, const std::string& text) {
    // The failure message that follows offers "重试" for this entry.
    m_failedEntry = entryName;
    // jobFailedOnTheWay emits the same signal but sets no entry to retry.
    emit downloadJobFailed(entryName, text);
}

}  // namespace ovelin::app
