#include "app/download_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "download/aria2_command.h"
#include "download/control_role.h"

namespace ovelin::app {

namespace {
constexpr int kProgressPeriodMs = 500;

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
          QString::fromStdString(m_setup.opener), this) {
    m_timer = control<QTimer>(ControlRole::ProgressTimer);
    if (m_timer == nullptr) {
        m_timer = new QTimer(mainWindow);
        m_timer->setObjectName(layoutName(ControlRole::ProgressTimer));
    }
    m_timer->setInterval(kProgressPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &DownloadController::OnProgressTimer);

    const std::string workDir = m_setup.workDir;
    download::DownloadEnvironment env{
        workDir + "/dir.dll", workDir + "/" + std::string(download::kAria2FileName),
        m_setup.downloadDir,  m_setup.system,
        m_setup.fileSystem,   m_setup.volumes,
        m_launcher,           m_setup.ini,
        m_setup.jobs};
    download::DownloadReporter& reporter = *this;
    m_queue = std::make_unique<download::DownloadQueue>(std::move(env), m_runner, m_verifier, reporter,
                                                        m_monitor, m_sizeQuery.get(),
                                                        download::DownloadMemory{m_setup.history, m_setup.unfinished});
}

DownloadController::~DownloadController() = default;

void DownloadController::StartSingleDownload(const std::string& entryName) {
    m_queue->StartSingleDownload(entryName);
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
    return m_queue->ResumeUnfinished();
}

std::string DownloadController::labelText(download::ControlRole role) const {
    const auto* label = control<QLabel>(role);
    return label != nullptr ? label->text().toStdString() : std::string();
}

void DownloadController::OnProgressTimer() {
    if (!m_window) {
        return;
    }
    // Only our own aria2 counts: another process of that name has nothing to show here. A checksum
    // check after aria2 has ended is part of the download.
    const bool aria2Running = m_verifier.isRunning() || m_runner.isRunning();
    const auto* box = control<QPlainTextEdit>(ControlRole::OutputBox);
    const std::string chunk = box != nullptr ? box->toPlainText().toStdString() : std::string();
    download::ProgressLabels labels{
        labelText(ControlRole::SpeedCaption),  labelText(ControlRole::SpeedValue),
        labelText(ControlRole::AmountCaption), labelText(ControlRole::AmountValue),
        labelText(ControlRole::TotalValue),    labelText(ControlRole::PercentCaption),
        labelText(ControlRole::PercentValue),  labelText(ControlRole::PhaseCaption)};
    const download::ProgressLabels before = labels;
    const std::optional<int> bar = m_monitor.onProgressTimer(aria2Running, chunk, labels);
    const std::pair<ControlRole, const std::string*> fields[] = {
        {ControlRole::SpeedCaption, &labels.speedCaption},     {ControlRole::SpeedValue, &labels.speed},
        {ControlRole::AmountCaption, &labels.amountCaption},   {ControlRole::AmountValue, &labels.done},
        {ControlRole::TotalValue, &labels.total},              {ControlRole::PercentCaption, &labels.percentCaption},
        {ControlRole::PercentValue, &labels.percent},          {ControlRole::PhaseCaption, &labels.phase}};
    if (!(labels == before)) {
        for (const auto& [role, text] : fields) {
            showLabel(role, *text);
        }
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
    if (auto* tabs = control<QTabWidget>(ControlRole::TabControl)) {
        tabs->setCurrentIndex(page);
    }
}

void DownloadController::setLabel(std::string_view controlName, const std::string& text) {
    if (const auto role = download::RoleOfLayoutName(controlName)) {
        showLabel(*role, text);
    }
}

void DownloadController::showLabel(download::ControlRole role, const std::string& text) {
    if (auto* label = control<QLabel>(role)) {
        label->setText(QString::fromStdString(text));
    }
}

void DownloadController::showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                                     std::function<void()> closed) {
    m_messageBox.inform(m_window, text, icon, topMost, std::move(closed));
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
    m_timer->start(kProgressPeriodMs);
}

void DownloadController::showOutputChunk(const std::string& chunk) {
    if (auto* box = control<QPlainTextEdit>(ControlRole::OutputBox)) {
        box->setPlainText(QString::fromStdString(chunk));
    }
}

void DownloadController::progressStopped() {
    m_timer->stop();
}

void DownloadController::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    emit downloadRequestEnded(outcome, text);
}

void DownloadController::queueChanged() {
    emit downloadQueueChanged();
}

void DownloadController::jobFailed(const std::string& entryName, const std::string& text) {
    emit downloadJobFailed(entryName, text);
}

}  // namespace ovelin::app
