#include "app/download_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "download/aria2_command.h"
#include "download/control_role.h"
#include "download/time_left.h"
#include "storage/path_utils.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/notice_bar.h"

namespace ovelin::app {

namespace {
// How long an outcome stays in the notice bar when nobody closes it.
constexpr int kNoticeMs = 8000;

using download::ControlRole;

QString layoutName(ControlRole role) {
    const std::string_view name = download::LayoutName(role);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

template <typename Control>
Control* DownloadController::control(download::ControlRole role) const {
    return m_window ? m_window->findChild<Control*>(layoutName(role)) : nullptr;
}

// The window's "时钟1" (made here when the window has none), which the close flow stops.
QTimer* DownloadController::progressTimer() {
    auto* timer = control<QTimer>(ControlRole::ProgressTimer);
    if (timer == nullptr && m_window) {
        timer = new QTimer(m_window);
        timer->setObjectName(layoutName(ControlRole::ProgressTimer));
    }
    return timer;
}

DownloadController::DownloadController(QWidget* mainWindow, DownloadSetup setup, MessageBox& messageBox,
                                       std::shared_ptr<platform::FileSizeProbe> sizeProbe)
    : QObject(mainWindow),
      m_window(mainWindow),
      m_setup(std::move(setup)),
      m_messageBox(messageBox),
      m_runner(this),
      m_verifier(this),
      m_sizeQuery(sizeProbe != nullptr ? std::make_unique<QtSizeQuery>(std::move(sizeProbe)) : nullptr),
      m_launcher(
          [this](const std::string& path, const std::string& cause) {
              m_messageBox.inform(m_window, "无法运行下载的文件：" + path + "\n原因: " + cause,
                                  download::MessageIcon::Warning, true, {});
          },
          QString::fromStdString(m_setup.opener), this),
      m_opener(
          [this](const std::string& path, const std::string& cause) {
              m_messageBox.inform(m_window, "无法打开：" + path + "\n原因: " + cause,
                                  download::MessageIcon::Warning, false, {});
          },
          QString::fromStdString(m_setup.opener), this),
      m_ticker(progressTimer(), m_runner, m_verifier, m_monitor, [this] { OnProgressTimer(); }) {
    const std::string workDir = m_setup.workDir;
    download::DownloadEnvironment env{
        storage::JoinPath(m_setup.fileSystem, workDir, "dir.dll"),
        storage::JoinPath(m_setup.fileSystem, workDir, download::kAria2FileName),
        m_setup.downloadDir,
        m_setup.system,
        m_setup.fileSystem,
        m_setup.volumes,
        m_launcher,
        m_setup.ini,
        m_setup.jobs};
    download::DownloadReporter& reporter = *this;
    m_queue = std::make_unique<download::DownloadQueue>(
        std::move(env), m_runner, m_verifier, reporter, m_monitor, m_sizeQuery.get(),
        download::DownloadMemory{m_setup.history, m_setup.unfinished});
    if (const download::DownloadHistory* history = m_queue->history()) {
        m_historySeen = history->records().size();
    }
    // Tiles and rows filled later get their marks as soon as they are there.
    for (ControlRole role : {ControlRole::TileList, ControlRole::CheckList}) {
        if (auto* view = control<QAbstractItemView>(role); view != nullptr && view->model() != nullptr) {
            connect(view->model(), &QAbstractItemModel::rowsInserted, this,
                    &DownloadController::scheduleMarksRefresh);
        }
    }
    showQueue();
}

DownloadController::~DownloadController() = default;

void DownloadController::StartSingleDownload(const std::string& entryName) {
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
    std::vector<std::string> names;
    if (auto* list = control<QTreeWidget>(ControlRole::CheckList)) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            if (item->checkState(0) == Qt::Checked) {
                names.push_back(item->text(1).toStdString());
            }
        }
    }
    markHistory();
    m_queue->StartBatchDownload(names);
}

void DownloadController::CancelDownload() {
    m_queue->Cancel();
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

void DownloadController::RemoveWaiting(int row) {
    const std::vector<std::string> waiting = m_queue->waitingEntries();
    if (row >= 0 && static_cast<std::size_t>(row) < waiting.size()) {
        m_queue->removeWaiting(waiting[static_cast<std::size_t>(row)]);
    }
    showQueue();
}

void DownloadController::OfferUnfinished() {
    const download::UnfinishedJobs* unfinished = m_queue->unfinished();
    auto* bar = control<ui::NoticeBar>(ControlRole::NoticeBar);
    if (unfinished == nullptr || unfinished->jobs().empty() || bar == nullptr) {
        return;
    }
    QStringList names;
    for (const download::UnfinishedJob& job : unfinished->jobs()) {
        names.append(QString::fromStdString(job.entryName));
    }
    const QString text =
        QStringLiteral("有 %1 个未完成的下载：%2").arg(names.size()).arg(names.join(QStringLiteral("、")));
    // Stays until the user answers or closes it: said once, never again this run.
    bar->showNotice(text,
                    {{QStringLiteral("继续下载"), QStringLiteral("resumeUnfinishedButton"),
                      [this] { ResumeUnfinished(); }}},
                    0);
}

void DownloadController::scheduleMarksRefresh() {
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
    if (auto* list = control<QListWidget>(ControlRole::TileList)) {
        if (ui::IconGrid* grid = ui::IconGrid::ofListBox(list)) {
            for (int i = 0; i < grid->tileCount(); ++i) {
                const ui::TileItem tile = grid->GetTile(i);
                grid->SetTileDownloaded(i, tile.kind == 4 && m_queue->isDownloaded(tile.title));
            }
        }
    }
    if (auto* rows = control<ui::EntryCheckList>(ControlRole::CheckList)) {
        for (int row = 0; row < rows->topLevelItemCount(); ++row) {
            const std::string entry =
                rows->topLevelItem(row)->text(ui::EntryCheckList::kNameColumn).toStdString();
            rows->setRowDownloaded(row, m_queue->isDownloaded(entry));
        }
    }
}

void DownloadController::showPauseState() {
    if (auto* pause = control<QPushButton>(ControlRole::PauseButton)) {
        const bool paused = m_queue->isPaused();
        const QString text = paused ? QStringLiteral("继续") : QStringLiteral("暂停");
        if (pause->text() != text) {
            pause->setText(text);
        }
        // Offered only while aria2 downloads: the size check and the checksum check cannot pause.
        pause->setEnabled(m_queue->isRunning() && (paused || m_queue->canPause()));
    }
}

void DownloadController::showQueue() {
    const bool running = m_queue->isRunning();
    showLabel(ControlRole::QueuePosition, m_queue->positionText());
    const std::vector<std::string> waiting = m_queue->waitingEntries();
    if (auto* list = control<QListWidget>(ControlRole::WaitingList)) {
        bool same = list->count() == static_cast<int>(waiting.size());
        for (int i = 0; same && i < list->count(); ++i) {
            same = list->item(i)->text().toStdString() == waiting[static_cast<std::size_t>(i)];
        }
        if (!same) {
            const int current = list->currentRow();
            list->clear();
            for (const std::string& entry : waiting) {
                list->addItem(QString::fromStdString(entry));
            }
            if (list->count() > 0) {
                list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
            }
        }
    }
    if (auto* remove = control<QPushButton>(ControlRole::RemoveWaitingButton)) {
        remove->setEnabled(!waiting.empty());
    }
    showPauseState();
    if (auto* back = control<QPushButton>(ControlRole::BackToListButton)) {
        back->setEnabled(running);
    }
}

std::string DownloadController::labelText(download::ControlRole role) const {
    const auto* label = control<QLabel>(role);
    return label != nullptr ? label->text().toStdString() : std::string();
}

void DownloadController::OnProgressTimer() {
    if (!m_window) {
        return;
    }
    const auto* box = control<QPlainTextEdit>(ControlRole::OutputBox);
    const std::string chunk = box != nullptr ? box->toPlainText().toStdString() : std::string();
    download::ProgressLabels labels{
        labelText(ControlRole::SpeedCaption),  labelText(ControlRole::SpeedValue),
        labelText(ControlRole::AmountCaption), labelText(ControlRole::AmountValue),
        labelText(ControlRole::TotalValue),    labelText(ControlRole::PercentCaption),
        labelText(ControlRole::PercentValue),  labelText(ControlRole::PhaseCaption)};
    const download::ProgressLabels before = labels;
    const std::optional<int> bar = m_ticker.read(chunk, labels);
    const std::pair<ControlRole, const std::string*> fields[] = {
        {ControlRole::SpeedCaption, &labels.speedCaption},
        {ControlRole::SpeedValue, &labels.speed},
        {ControlRole::AmountCaption, &labels.amountCaption},
        {ControlRole::AmountValue, &labels.done},
        {ControlRole::TotalValue, &labels.total},
        {ControlRole::PercentCaption, &labels.percentCaption},
        {ControlRole::PercentValue, &labels.percent},
        {ControlRole::PhaseCaption, &labels.phase}};
    if (!(labels == before)) {
        for (const auto& [role, text] : fields) {
            showLabel(role, *text);
        }
    }
    showPauseState();
    const std::string timeLeft = download::TimeLeft::line(m_monitor.timeLeftSeconds());
    if (labelText(ControlRole::TimeLeftValue) != timeLeft) {
        showLabel(ControlRole::TimeLeftValue, timeLeft);
    }
    if (bar) {
        SetProgressBar(*bar);
    }
}

void DownloadController::SetProgressBar(int percent) {
    auto* fill = control<QLabel>(ControlRole::ProgressFill);
    const auto* frame = control<QWidget>(ControlRole::ProgressTrack);
    if (fill == nullptr || frame == nullptr) {
        return;
    }
    fill->resize(download::ProgressBarWidth(percent, frame->width()), fill->height());
}

void DownloadController::selectPage(int page) {
    // The download page shows once per request: a user who went back to the list to browse stays
    // there while later jobs of the request start.
    if (page == 1 && m_pageShown) {
        return;
    }
    m_pageShown = page == 1;
    if (auto* tabs = control<QTabWidget>(ControlRole::TabControl)) {
        tabs->setCurrentIndex(page);
    }
}

void DownloadController::setLabel(download::ControlRole role, const std::string& text) {
    showLabel(role, text);
}

void DownloadController::showLabel(download::ControlRole role, const std::string& text) {
    if (auto* label = control<QLabel>(role)) {
        label->setText(QString::fromStdString(text));
    }
}

void DownloadController::showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                                     std::function<void()> closed) {
    // Completion and cancel need no answer: a notice in the active window. Failures stay modal.
    if (icon == download::MessageIcon::Information && showNotice(text)) {
        if (closed) {
            QTimer::singleShot(0, this, std::move(closed));
        }
        return;
    }
    if (icon == download::MessageIcon::Warning && !m_failedEntry.empty()) {
        const std::string entry = std::exchange(m_failedEntry, std::string());
        QPointer<DownloadController> self(this);
        m_messageBox.informWithRetry(m_window, text, icon, topMost,
                                     [self, entry, closed = std::move(closed)](bool retry) {
                                         if (closed) closed();
                                         if (retry && self) self->m_queue->Retry(entry);
                                     });
        return;
    }
    m_messageBox.inform(m_window, text, icon, topMost, std::move(closed));
}

bool DownloadController::showNotice(const std::string& text) {
    auto* bar = control<ui::NoticeBar>(ControlRole::NoticeBar);
    if (bar == nullptr || !m_window || !m_window->isActiveWindow()) {
        return false;
    }
    std::vector<ui::NoticeBar::Action> actions;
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
    bar->showNotice(QString::fromStdString(text), std::move(actions), kNoticeMs);
    return true;
}

void DownloadController::OpenPath(const std::string& path) {
    if (path.empty() || !m_setup.fileSystem.exists(path)) {
        m_messageBox.inform(m_window, "文件已不存在：" + path, download::MessageIcon::Warning, false, {});
        return;
    }
    // A failure found once the opener has ended is told by the opener's own message.
    if (!m_opener.openWithDefaultApplication(path)) {
        m_messageBox.inform(m_window, "无法打开：" + path, download::MessageIcon::Warning, false, {});
    }
}

bool DownloadController::runAfterDownload() const {
    const auto* box = control<QCheckBox>(ControlRole::RunAfterBox);
    return box != nullptr && box->isChecked();
}

void DownloadController::progressStarted() {
    SetProgressBar(0);
    if (auto* box = control<QPlainTextEdit>(ControlRole::OutputBox)) {
        box->clear();
    }
    m_ticker.start();
    showQueue();
}

void DownloadController::showOutputChunk(const std::string& chunk) {
    if (auto* box = control<QPlainTextEdit>(ControlRole::OutputBox)) {
        box->setPlainText(QString::fromStdString(chunk));
    }
}

void DownloadController::progressStopped() {
    m_ticker.stop();
    showLabel(ControlRole::TimeLeftValue, std::string());
    showQueue();
}

void DownloadController::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    // The files this request finished, for the notice's "打开" and "打开所在目录".
    m_finishedFiles.clear();
    if (const download::DownloadHistory* history = m_queue->history()) {
        const auto& records = history->records();
        for (std::size_t i = std::min(m_historySeen, records.size()); i < records.size(); ++i) {
            if (records[i].outcome == download::JobOutcome::Finished && !records[i].filePath.empty()) {
                m_finishedFiles.push_back(records[i].filePath);
            }
        }
        m_historySeen = records.size();
    }
    m_pageShown = false;
    scheduleMarksRefresh();
    emit downloadRequestEnded(outcome, text);
}

void DownloadController::queueChanged() {
    showQueue();
    emit downloadQueueChanged();
}

void DownloadController::jobFailed(const std::string& entryName, const std::string& text) {
    // The failure message that follows offers "重试" for this entry.
    m_failedEntry = entryName;
    emit downloadJobFailed(entryName, text);
}

}  // namespace ovelin::app
