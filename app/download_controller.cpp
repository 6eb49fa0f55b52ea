#include "app/download_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "download/aria2_command.h"

namespace ovelin::app {

namespace {
constexpr int kProgressPeriodMs = 500;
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
    m_timer = mainWindow->findChild<QTimer*>(QStringLiteral("时钟1"));
    if (m_timer == nullptr) {
        m_timer = new QTimer(mainWindow);
        m_timer->setObjectName(QStringLiteral("时钟1"));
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
                                                        m_monitor, m_sizeQuery.get());
}

DownloadController::~DownloadController() = default;

void DownloadController::StartSingleDownload(const std::string& entryName) {
    m_queue->StartSingleDownload(entryName);
}

void DownloadController::StartBatchDownload() {
    std::vector<std::string> names;
    if (auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("超级列表框1"))) {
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

QString DownloadController::labelText(const char* name) const {
    const auto* label = m_window->findChild<QLabel*>(QString::fromUtf8(name));
    return label != nullptr ? label->text() : QString();
}

void DownloadController::OnProgressTimer() {
    if (!m_window) {
        return;
    }
    // Only our own aria2 counts: another process of that name has nothing to show here. A checksum
    // check after aria2 has ended is part of the download.
    const bool aria2Running = m_verifier.isRunning() || m_runner.isRunning();
    const auto* box = m_window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    const std::string chunk = box != nullptr ? box->toPlainText().toStdString() : std::string();
    download::ProgressLabels labels{
        labelText("透明标签36").toStdString(), labelText("透明标签35").toStdString(),
        labelText("透明标签32").toStdString(), labelText("透明标签30").toStdString(),
        labelText("透明标签29").toStdString(), labelText("透明标签20").toStdString(),
        labelText("透明标签21").toStdString(), labelText("透明标签3").toStdString()};
    const download::ProgressLabels before = labels;
    const std::optional<int> bar = m_monitor.onProgressTimer(aria2Running, chunk, labels);
    const std::pair<const char*, const std::string*> fields[] = {
        {"透明标签36", &labels.speedCaption},  {"透明标签35", &labels.speed},
        {"透明标签32", &labels.amountCaption}, {"透明标签30", &labels.done},
        {"透明标签29", &labels.total},         {"透明标签20", &labels.percentCaption},
        {"透明标签21", &labels.percent},       {"透明标签3", &labels.phase}};
    if (!(labels == before)) {
        for (const auto& [name, text] : fields) {
            setLabel(name, *text);
        }
    }
    if (bar) {
        SetProgressBar(*bar);
    }
}

void DownloadController::SetProgressBar(int percent) {
    auto* fill = m_window->findChild<QLabel*>(QStringLiteral("标签34"));
    const auto* frame = m_window->findChild<QWidget*>(QStringLiteral("图片框9"));
    if (fill == nullptr || frame == nullptr) {
        return;
    }
    fill->resize(download::ProgressBarWidth(percent, frame->width()), fill->height());
}

void DownloadController::selectPage(int page) {
    if (auto* tabs = m_window->findChild<QTabWidget*>(QStringLiteral("选择夹1"))) {
        tabs->setCurrentIndex(page);
    }
}

void DownloadController::setLabel(std::string_view controlName, const std::string& text) {
    const QString name = QString::fromUtf8(controlName.data(), static_cast<qsizetype>(controlName.size()));
    if (auto* label = m_window->findChild<QLabel*>(name)) {
        label->setText(QString::fromStdString(text));
    }
}

void DownloadController::showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                                     std::function<void()> closed) {
    m_messageBox.inform(m_window, text, icon, topMost, std::move(closed));
}

bool DownloadController::runAfterDownload() const {
    const auto* box = m_window->findChild<QCheckBox*>(QStringLiteral("选择框2"));
    return box != nullptr && box->isChecked();
}

void DownloadController::progressStarted() {
    SetProgressBar(0);
    if (auto* box = m_window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))) {
        box->clear();
    }
    m_timer->start(kProgressPeriodMs);
}

void DownloadController::showOutputChunk(const std::string& chunk) {
    if (auto* box = m_window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))) {
        box->setPlainText(QString::fromStdString(chunk));
    }
}

void DownloadController::progressStopped() {
    m_timer->stop();
}

void DownloadController::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    emit downloadRequestEnded(outcome, text);
}

}  // namespace ovelin::app
