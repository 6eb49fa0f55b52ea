/*
 * Builds the download page's controls at fixed places and exposes them as setters and getters over
 * labels, so the controller writes figures, progress, queue and pause state and can read them
 * back. The waiting list shows waiting entries first and paused ones after them; m_waitingCount
 * marks the border between them and decides which column buttons a selection enables. User actions
 * leave the page only as signals (cancel, pause, back, remove, move, resume, limit chosen), and
 * the page changes no queue itself. An event filter adds Enter on buttons, and Delete and
 * Ctrl+Up/Down on the list.
 */
#include "app/download_page.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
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

// Every push button is made here, so each one is watched by the page's eventFilter, which clicks
// the button on a plain Enter or Return.
QPushButton* makeButton(QWidget* page, ControlRole role, const QString& text, const QRect& place) {
    auto* button = Named(new QPushButton(text, page), role);
    button->setGeometry(place);
    button->setAutoDefault(false);
    // Enter presses it as Space does (a page is no dialog, so Qt gives Enter to no button).
    button->installEventFilter(page);
    return button;
}

// How a paused job out of line is shown among the waiting entries.
QString pausedRowText(const std::string& entry) {
    // The suffix keeps a paused row's text apart from a waiting row of the same entry; this
    // matters because setQueue restores the selection by text.
    return QString::fromStdString(entry) + QStringLiteral("  已暂停");
}

// The limits the page's box offers; another one chosen in "设置" is added to them.
constexpr std::int64_t kLimitChoices[] = {
    0, 512 * 1024, 1024 * 1024, 2 * 1024 * 1024, 5 * 1024 * 1024, 10 * 1024 * 1024};

// "不限速", "512KB/S", "2MB/S": as the page writes speeds.
QString limitText(std::int64_t limit) {
    // Zero and negative limits read as no limit. Whole mebibytes come before kibibytes: 2097152
    // gives "2MB/S", 524288 gives "512KB/S", and 1500 gives "1500B/S".
    if (limit <= 0) return QStringLiteral("不限速");
    if (limit % (1024 * 1024) == 0) return QStringLiteral("%1MB/S").arg(limit / (1024 * 1024));
    if (limit % 1024 == 0) return QStringLiteral("%1KB/S").arg(limit / 1024);
    return QStringLiteral("%1B/S").arg(limit);
}

// The list's top, and what stays free under it.
constexpr int kWaitingTop = 376;
constexpr int kBottomMargin = 12;

}  // namespace

DownloadPage::DownloadPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("正在下载"));
    ui::SetWhiteBackground(this);

    // Every figure shows this until the controller's first setFigures; the percent starts at "0%"
    // instead.
    const QString pending = QStringLiteral("正在获取...");
    // Each caption is the label of its value (buddy), so that a screen reader reads
    // "下载速度: 7.6M/S" as one.
    const auto row = [this](ControlRole captionRole, const char* caption, ControlRole valueRole,
                            const QString& value, int top, QLabel** captionLabel) {
        QLabel* shown = MakeNamedLabel(this, captionRole, QString::fromUtf8(caption), QRect(24, top, 80, 24));
        QLabel* valueLabel = MakeNamedLabel(this, valueRole, value, QRect(104, top, 480, 24));
        shown->setBuddy(valueLabel);
        // Only the captions that setFigures rewrites are kept; the total and folder captions never
        // change, so their rows pass nullptr.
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
    // The limit beside the speed: what is in force, and the box that changes it while aria2 runs.
    m_limitNote = new QLabel(this);
    m_limitNote->setGeometry(344, 64, 112, 24);
    m_limitNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_limitNote->setAccessibleName(QStringLiteral("限速"));
    m_speedLimit = new QComboBox(this);
    m_speedLimit->setGeometry(464, 64, 120, 24);
    m_speedLimit->setAccessibleName(QStringLiteral("最大下载速度"));
    for (const std::int64_t limit : kLimitChoices) {
        m_speedLimit->addItem(limitText(limit), QVariant::fromValue<qint64>(limit));
    }
    // activated is emitted only for the user's choice, not for setCurrentIndex in setSpeedLimit,
    // so a limit set from code is not sent back out as speedLimitChosen.
    connect(m_speedLimit, &QComboBox::activated, this, [this](int index) {
        const std::int64_t limit = m_speedLimit->itemData(index).toLongLong();
        // The box and the note beside the speed are updated before the controller hears of the
        // choice.
        setSpeedLimit(limit);
        emit speedLimitChosen(limit);
    });
    m_percent = row(ControlRole::PercentCaption, "下载进度:", ControlRole::PercentValue, QStringLiteral("0%"),
                    200, &m_percentCaption);

    m_track = Named(new ui::ProgressTrack(this), ControlRole::ProgressTrack);
    m_track->setGeometry(24, 240, 560, 16);
    m_fill = Named(m_track->fill(), ControlRole::ProgressFill);
    // The fill starts 1 pixel wide; setProgressPercent later sizes it from the track's width.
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
    // The height of 84 holds only until the first resize; resizeEvent stretches the list down to
    // the page's bottom.
    m_waitingList->setGeometry(24, kWaitingTop, 413, 84);
    // Several rows can be selected with Shift and Ctrl; the remove, move and resume signals carry
    // them together.
    m_waitingList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is watched for Delete and Ctrl+Up/Down (see eventFilter).
    m_waitingList->installEventFilter(this);
    waitingCaption->setBuddy(m_waitingList);
    connect(m_waitingList, &QListWidget::itemSelectionChanged, this, &DownloadPage::showSelectionState);
    // The list's buttons in a column beside it, top to bottom.
    const auto columnButton = [this](ControlRole role, const char* text, int slot) {
        // Slot n sits 36 pixels below slot n-1, which leaves a 4-pixel gap under each 32-pixel
        // button. Slot 6 (全部继续) starts at 376 + 216 = 592.
        return makeButton(this, role, QString::fromUtf8(text), QRect(447, kWaitingTop + slot * 36, 137, 32));
    };
    m_resumeWaiting = columnButton(ControlRole::ResumeWaitingButton, "继续", 0);
    connect(m_resumeWaiting, &QPushButton::clicked, this, [this] {
        // All selected rows are sent, including waiting ones, not only the paused ones.
        if (!selectedRows().isEmpty()) emit resumeRowsRequested(selectedRows());
    });
    m_removeWaiting = columnButton(ControlRole::RemoveWaitingButton, "移出队列", 1);
    connect(m_removeWaiting, &QPushButton::clicked, this, &DownloadPage::requestRemoveWaiting);
    m_removeAllWaiting = columnButton(ControlRole::RemoveAllWaitingButton, "全部移出", 2);
    connect(m_removeAllWaiting, &QPushButton::clicked, this, &DownloadPage::removeAllRequested);
    m_moveUp = columnButton(ControlRole::MoveUpButton, "上移", 3);
    connect(m_moveUp, &QPushButton::clicked, this, [this] { requestMove(-1); });
    m_moveDown = columnButton(ControlRole::MoveDownButton, "下移", 4);
    connect(m_moveDown, &QPushButton::clicked, this, [this] { requestMove(1); });
    m_pauseAll = columnButton(ControlRole::PauseAllButton, "全部暂停", 5);
    connect(m_pauseAll, &QPushButton::clicked, this, &DownloadPage::pauseAllClicked);
    m_resumeAll = columnButton(ControlRole::ResumeAllButton, "全部继续", 6);
    connect(m_resumeAll, &QPushButton::clicked, this, &DownloadPage::resumeAllClicked);
    for (QPushButton* button : {m_removeWaiting, m_resumeWaiting, m_removeAllWaiting, m_moveUp, m_moveDown,
                                m_pauseAll, m_resumeAll}) {
        // All of these start disabled. setQueue and showSelectionState enable the list's buttons
        // once rows exist, and setWholeQueueState enables the last two.
        button->setEnabled(false);
    }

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
    // ProgressBarWidth maps the percent onto the track's current width; the fill keeps its height.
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

void DownloadPage::setQueue(const std::string& position, const std::vector<std::string>& waiting,
                            const std::vector<std::string>& paused) {
    m_queuePosition->setText(fromStd(position));
    QStringList rows;
    for (const std::string& entry : waiting) rows.append(fromStd(entry));
    for (const std::string& entry : paused) rows.append(pausedRowText(entry));
    // The border between waiting and paused rows; showSelectionState and requestMove use it to
    // tell the two apart.
    m_waitingCount = waiting.size();
    // The list is rebuilt only when some row's text differs, so a refresh with the same queue
    // leaves the user's selection untouched.
    bool same = m_waitingList->count() == rows.size();
    for (int i = 0; same && i < m_waitingList->count(); ++i) {
        same = m_waitingList->item(i)->text() == rows[i];
    }
    if (!same) {
        // The rows keep their selection by what they show, so that a moved row stays selected.
        QStringList selected;
        for (const QListWidgetItem* item : m_waitingList->selectedItems()) selected.append(item->text());
        const QString currentText =
            m_waitingList->currentItem() ? m_waitingList->currentItem()->text() : QString();
        const int current = m_waitingList->currentRow();
        // Blocks itemSelectionChanged while the rows are rebuilt; showSelectionState runs once at
        // the end instead.
        const QSignalBlocker quiet(m_waitingList);
        m_waitingList->clear();
        m_waitingList->addItems(rows);
        if (m_waitingList->count() > 0) {
            // The current row follows its text where that text still exists. Otherwise the old row
            // number is clamped into the new count: current row 5 in a list now 3 rows long
            // becomes row 2. NoUpdate moves only the current row, not the selection.
            const int kept = rows.indexOf(currentText);
            m_waitingList->setCurrentRow(
                kept >= 0 ? kept : std::clamp(current, 0, m_waitingList->count() - 1),
                QItemSelectionModel::NoUpdate);
            bool any = false;
            for (int i = 0; i < m_waitingList->count(); ++i) {
                // Rows are matched by text, so rows that show the same text are selected together.
                const bool chosen = selected.contains(rows[i]);
                m_waitingList->item(i)->setSelected(chosen);
                any = any || chosen;
            }
            // When none of the old selection survives, the current row is selected, so a list that
            // has rows never comes back with nothing selected.
            if (!any) m_waitingList->currentItem()->setSelected(true);
        }
    }
    // 全部移出 depends only on there being rows, not on the selection.
    m_removeAllWaiting->setEnabled(!rows.isEmpty());
    showSelectionState();
}

QList<int> DownloadPage::selectedRows() const {
    QList<int> rows;
    for (int i = 0; i < m_waitingList->count(); ++i) {
        if (m_waitingList->item(i)->isSelected()) rows.append(i);
    }
    return rows;
}

void DownloadPage::showSelectionState() {
    const QList<int> rows = selectedRows();
    const int waiting = static_cast<int>(m_waitingCount);
    // Rows below m_waitingCount are waiting entries and the rest are paused. With 3 waiting and 2
    // paused, rows 0-2 are waiting and rows 3-4 are paused.
    const bool anyWaiting = std::any_of(rows.begin(), rows.end(), [&](int row) { return row < waiting; });
    const bool anyPaused = std::any_of(rows.begin(), rows.end(), [&](int row) { return row >= waiting; });
    m_removeWaiting->setEnabled(!rows.isEmpty());
    // 继续 applies only to paused rows, while 上移 and 下移 apply only to waiting ones.
    m_resumeWaiting->setEnabled(anyPaused);
    // Moving up is off when row 0 is selected, and moving down is off when the last waiting row
    // (waiting - 1) is selected. With 3 waiting rows, selecting rows 1 and 2 disables 下移 but
    // leaves 上移 on.
    m_moveUp->setEnabled(anyWaiting && !rows.contains(0));
    m_moveDown->setEnabled(anyWaiting && !rows.contains(waiting - 1));
}

void DownloadPage::requestMove(int delta) {
    QList<int> rows;
    for (int row : selectedRows()) {
        // Paused rows are dropped because only waiting entries have a place in line to move;
        // nothing is sent when no waiting row is selected.
        if (row < static_cast<int>(m_waitingCount)) rows.append(row);
    }
    if (!rows.isEmpty()) emit moveRowsRequested(rows, delta);
}

void DownloadPage::setPauseState(bool paused, bool enabled) {
    const QString text = paused ? QStringLiteral("继续") : QStringLiteral("暂停");
    if (m_pauseButton->text() != text) {
        m_pauseButton->setText(text);
    }
    m_pauseButton->setEnabled(enabled);
    // While paused, the speed shows 0B/S and the time line shows "已暂停" instead of the last
    // readout.
    if (paused) {
        // Nothing moves while the job is paused: no speed, and no time left to tell.
        m_speed->setText(QStringLiteral("0B/S"));
        m_timeLeft->setText(QStringLiteral("已暂停"));
    } else if (m_timeLeft->text() == QStringLiteral("已暂停")) {
        m_timeLeft->clear();
    }
}

void DownloadPage::setWholeQueueState(bool canPauseAll, bool canResumeAll) {
    m_pauseAll->setEnabled(canPauseAll);
    m_resumeAll->setEnabled(canResumeAll);
}

void DownloadPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list reaches down to the page's bottom: every waiting entry the page can show is shown.
    const int bottom = height() - kBottomMargin;
    const int columnBottom = m_resumeAll->geometry().bottom();
    m_waitingList->resize(m_waitingList->width(), std::max(bottom, columnBottom) - kWaitingTop);
}

void DownloadPage::setRunning(bool running) {
    m_running = running;
    // 返回列表 is enabled only while a request runs.
    m_backToList->setEnabled(running);
}

bool DownloadPage::isRunning() const {
    return m_running;
}

void DownloadPage::setOutputChunk(const std::string& chunk) {
    // Each chunk replaces the whole text rather than being appended.
    m_output->setPlainText(fromStd(chunk));
}

std::string DownloadPage::outputChunk() const {
    return m_output->toPlainText().toStdString();
}

void DownloadPage::requestRemoveWaiting() {
    const QList<int> rows = selectedRows();
    // Both the 移出队列 button and the Delete key come here; an empty selection sends nothing.
    if (rows.isEmpty()) return;
    emit removeRowsRequested(rows);
}

bool DownloadPage::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the base class.
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_waitingList) {
        // On the list, Delete and Ctrl+Up/Down are consumed; every other key goes on to the list.
        if (key->key() == Qt::Key_Delete) {
            requestRemoveWaiting();
            return true;
        }
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+Up is left to the list.
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            requestMove(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::NoModifier) {
        // A plain Enter or Return on a watched push button is consumed even when the button is
        // disabled; it clicks only an enabled one.
        if (button->isEnabled()) button->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DownloadPage::setSpeedLimit(std::int64_t bytesPerSecond) {
    // A limit not among the box's items, such as 3 MB/s chosen in "设置", is appended as "3MB/S" and
    // stays in the box from then on.
    int index = m_speedLimit->findData(QVariant::fromValue<qint64>(bytesPerSecond));
    if (index < 0) {
        m_speedLimit->addItem(limitText(bytesPerSecond), QVariant::fromValue<qint64>(bytesPerSecond));
        index = m_speedLimit->count() - 1;
    }
    m_speedLimit->setCurrentIndex(index);
    // The note shows only a real limit; a limit of 0 leaves it empty.
    m_limitNote->setText(bytesPerSecond > 0 ? QStringLiteral("限速 ") + limitText(bytesPerSecond)
                                            : QString());
}

std::int64_t DownloadPage::speedLimit() const {
    return m_speedLimit->currentData().toLongLong();
}

QString DownloadPage::speedLimitNote() const {
    return m_limitNote->text();
}

QList<QWidget*> DownloadPage::keyboardOrder() const {
    // Read as the page is laid out: the speed limit beside the speed, the row of buttons under the
    // bar left to right, then the list
    // and the column of its buttons top to bottom.
    return {m_speedLimit,  m_backToList,    m_pauseButton,   m_cancelButton,
            m_waitingList, m_resumeWaiting, m_removeWaiting, m_removeAllWaiting,
            m_moveUp,      m_moveDown,      m_pauseAll,      m_resumeAll};
}

}  // namespace ovelin::app
