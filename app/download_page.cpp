#include "app/download_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "ui/control_setup.h"
#include "ui/picture_button.h"
#include "ui/progress_track.h"

namespace ovelin::app {

namespace {

using ui::ControlRole;
using ui::MakeNamedLabel;
using ui::Named;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* makeButton(QWidget* page, ControlRole role, const QString& text, const QRect& place) {
    auto* button = Named(new QPushButton(text, page), role);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DownloadPage::DownloadPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("正在下载"));
    ui::SetWhiteBackground(this);

    const QString pending = QStringLiteral("正在获取...");
    // Each caption is the label of its value (buddy), so that a screen reader reads
    // "下载速度: 7.6M/S" as one.
    const auto row = [this](ControlRole captionRole, const char* caption, ControlRole valueRole,
                            const QString& value, int top, QLabel** captionLabel) {
        QLabel* shown = MakeNamedLabel(this, captionRole, QString::fromUtf8(caption), QRect(24, top, 80, 24));
        QLabel* valueLabel = MakeNamedLabel(this, valueRole, value, QRect(104, top, 480, 24));
        shown->setBuddy(valueLabel);
        if (captionLabel != nullptr) *captionLabel = shown;
        return valueLabel;
    };
    m_entry = row(ControlRole::PhaseCaption, "正在下载:", ControlRole::EntryName, pending, 24, &m_phase);
    m_speed =
        row(ControlRole::SpeedCaption, "下载速度:", ControlRole::SpeedValue, pending, 64, &m_speedCaption);
    m_amount =
        row(ControlRole::AmountCaption, "已经下载:", ControlRole::AmountValue, pending, 98, &m_amountCaption);
    m_total = row(ControlRole::TotalCaption, "总共大小:", ControlRole::TotalValue, pending, 132, nullptr);
    m_folder = row(ControlRole::FolderCaption, "下载路径:", ControlRole::FolderValue, pending, 166, nullptr);
    m_percent = row(ControlRole::PercentCaption, "下载进度:", ControlRole::PercentValue, QStringLiteral("0%"),
                    200, &m_percentCaption);

    m_track = Named(new ui::ProgressTrack(this), ControlRole::ProgressTrack);
    m_track->setGeometry(24, 240, 560, 16);
    m_fill = Named(m_track->fill(), ControlRole::ProgressFill);
    m_fill->setGeometry(0, 0, 1, 16);

    // Holds the progress timer; it has nothing to show.
    auto* timerHolder = Named(new QLabel(this), ControlRole::TimerHolder);
    timerHolder->setGeometry(584, 0, 1, 1);
    m_progressTimer = Named(new QTimer(timerHolder), ControlRole::ProgressTimer);

    // Below the progress bar, in a part of the page that holds nothing else.
    m_cancelButton = Named(new ui::PictureButton(this), ControlRole::CancelButton);
    m_cancelButton->setGeometry(447, 288, 137, 32);
    m_cancelButton->setBuiltInPictures("cancel_button");
    connect(m_cancelButton, &QAbstractButton::clicked, this, &DownloadPage::cancelClicked);

    // Beside the page's own controls: the time left under the bar, pause beside cancel, the way
    // back to the catalogue, and the queue.
    m_timeLeft = MakeNamedLabel(this, ControlRole::TimeLeftValue, QString(), QRect(24, 260, 560, 22));
    m_pauseButton =
        makeButton(this, ControlRole::PauseButton, QStringLiteral("暂停"), QRect(300, 288, 137, 32));
    connect(m_pauseButton, &QPushButton::clicked, this, &DownloadPage::pauseOrResumeClicked);
    m_backToList =
        makeButton(this, ControlRole::BackToListButton, QStringLiteral("返回列表"), QRect(24, 288, 137, 32));
    connect(m_backToList, &QPushButton::clicked, this, &DownloadPage::backToListClicked);
    m_queuePosition = MakeNamedLabel(this, ControlRole::QueuePosition, QString(), QRect(24, 330, 560, 22));
    auto* waitingCaption = new QLabel(QStringLiteral("等待下载:"), this);
    waitingCaption->setGeometry(24, 354, 120, 20);
    m_waitingList = Named(new QListWidget(this), ControlRole::WaitingList);
    m_waitingList->setGeometry(24, 376, 413, 84);
    m_waitingList->installEventFilter(this);
    waitingCaption->setBuddy(m_waitingList);
    m_removeWaiting = makeButton(this, ControlRole::RemoveWaitingButton, QStringLiteral("移出队列"),
                                 QRect(447, 376, 137, 32));
    connect(m_removeWaiting, &QPushButton::clicked, this, &DownloadPage::requestRemoveWaiting);

    m_output = Named(new QPlainTextEdit(this), ControlRole::OutputBox);
    m_output->setGeometry(7, 521, 599, 224);
    m_output->setReadOnly(true);
    m_output->hide();
}

void DownloadPage::setEntry(const std::string& name) {
    m_entry->setText(fromStd(name));
}

std::string DownloadPage::entry() const {
    return m_entry->text().toStdString();
}

void DownloadPage::setFolder(const std::string& folder) {
    m_folder->setText(fromStd(folder));
}

std::string DownloadPage::folder() const {
    return m_folder->text().toStdString();
}

void DownloadPage::setFigures(const download::ProgressLabels& figures) {
    m_speedCaption->setText(fromStd(figures.speedCaption));
    m_speed->setText(fromStd(figures.speed));
    m_amountCaption->setText(fromStd(figures.amountCaption));
    m_amount->setText(fromStd(figures.done));
    m_total->setText(fromStd(figures.total));
    m_percentCaption->setText(fromStd(figures.percentCaption));
    m_percent->setText(fromStd(figures.percent));
    m_phase->setText(fromStd(figures.phase));
}

download::ProgressLabels DownloadPage::figures() const {
    return {m_speedCaption->text().toStdString(),  m_speed->text().toStdString(),
            m_amountCaption->text().toStdString(), m_amount->text().toStdString(),
            m_total->text().toStdString(),         m_percentCaption->text().toStdString(),
            m_percent->text().toStdString(),       m_phase->text().toStdString()};
}

void DownloadPage::setProgressPercent(int percent) {
    m_fill->resize(download::ProgressBarWidth(percent, m_track->width()), m_fill->height());
}

int DownloadPage::progressFillWidth() const {
    return m_fill->width();
}

void DownloadPage::setTimeLeft(const std::string& line) {
    m_timeLeft->setText(fromStd(line));
}

std::string DownloadPage::timeLeft() const {
    return m_timeLeft->text().toStdString();
}

void DownloadPage::setQueue(const std::string& position, const std::vector<std::string>& waiting) {
    m_queuePosition->setText(fromStd(position));
    bool same = m_waitingList->count() == static_cast<int>(waiting.size());
    for (int i = 0; same && i < m_waitingList->count(); ++i) {
        same = m_waitingList->item(i)->text().toStdString() == waiting[static_cast<std::size_t>(i)];
    }
    if (!same) {
        const int current = m_waitingList->currentRow();
        m_waitingList->clear();
        for (const std::string& entry : waiting) {
            m_waitingList->addItem(fromStd(entry));
        }
        if (m_waitingList->count() > 0) {
            m_waitingList->setCurrentRow(std::clamp(current, 0, m_waitingList->count() - 1));
        }
    }
    m_removeWaiting->setEnabled(!waiting.empty());
}

void DownloadPage::setPauseState(bool paused, bool enabled) {
    const QString text = paused ? QStringLiteral("继续") : QStringLiteral("暂停");
    if (m_pauseButton->text() != text) {
        m_pauseButton->setText(text);
    }
    m_pauseButton->setEnabled(enabled);
}

void DownloadPage::setRunning(bool running) {
    m_running = running;
    m_backToList->setEnabled(running);
}

bool DownloadPage::isRunning() const {
    return m_running;
}

void DownloadPage::setOutputChunk(const std::string& chunk) {
    m_output->setPlainText(fromStd(chunk));
}

std::string DownloadPage::outputChunk() const {
    return m_output->toPlainText().toStdString();
}

void DownloadPage::requestRemoveWaiting() {
    if (m_waitingList->currentRow() >= 0) {
        emit removeWaitingRequested(m_waitingList->currentRow());
    }
}

bool DownloadPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_waitingList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        requestRemoveWaiting();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget*> DownloadPage::keyboardOrder() const {
    return {m_cancelButton, m_pauseButton, m_backToList, m_waitingList, m_removeWaiting};
}

}  // namespace ovelin::app
