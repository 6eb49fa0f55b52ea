/*
 * Paints the download queue's state onto the catalogue page's tiles and check-list rows, the
 * records tab and the taskbar or window title. refreshAll() walks every tile and row and asks the
 * queue about each entry, while refreshRunning() touches only the current entry. Both end in
 * showProgress(), which remembers the last percent and count shown and does nothing when neither
 * changed. scheduleRefresh() merges many requests into one refreshAll() on a later event-loop
 * turn.
 */
#include "app/queue_indicators.h"

#include <QDateTime>
#include <QListWidget>
#include <QStringList>
#include <QTimer>

#include "app/catalogue_page.h"
#include "app/main_window.h"
#include "app/taskbar_progress.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"

namespace ovelin::app {

namespace {

// At most this many record lines go to the records tab.
constexpr std::size_t kRecentRecords = 5;

// An outcome the switch does not list gives an empty word.
QString outcomeWord(download::JobOutcome outcome) {
    switch (outcome) {
        case download::JobOutcome::Finished:
            return QStringLiteral("完成");
        case download::JobOutcome::Failed:
            return QStringLiteral("失败");
        case download::JobOutcome::Cancelled:
            return QStringLiteral("已取消");
    }
    return {};
}

// "Alpha  完成  2026-12-13 15:05", newest first.
QStringList recentLines(const download::DownloadHistory* history) {
    // A null history gives no lines. Records are read from the back, so the last stored record
    // comes first.
    QStringList lines;
    if (history == nullptr) return lines;
    const auto& records = history->records();
    for (auto it = records.rbegin();
         it != records.rend() && static_cast<std::size_t>(lines.size()) < kRecentRecords; ++it) {
        // The stored time is ISO text and is shown in local time; text that does not parse is
        // shown as stored.
        const QDateTime time = QDateTime::fromString(QString::fromStdString(it->time), Qt::ISODate);
        lines.append(QStringLiteral("%1  %2  %3")
                         .arg(QString::fromStdString(it->entryName), outcomeWord(it->outcome),
                              time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                             : QString::fromStdString(it->time)));
    }
    return lines;
}

}  // namespace

// The title is captured once here as the base; percent titles are always built on it, never on the
// current title.
QueueIndicators::QueueIndicators(MainWindow& window, const download::DownloadQueue& queue,
                                 std::function<std::optional<int>()> percent, TaskbarProgress* taskbar)
    : QObject(&window),
      m_window(window),
      m_queue(queue),
      m_percent(std::move(percent)),
      m_taskbar(taskbar),
      m_title(window.windowTitle()) {}

QueueIndicators::~QueueIndicators() = default;

// Only the running state carries the percent: Running with 42 gives "下载中 42 %", with no percent
// just "下载中".
QString QueueIndicators::stateText(download::DownloadQueue::JobState state, std::optional<int> percent) {
    using State = download::DownloadQueue::JobState;
    switch (state) {
        case State::Queued:
            return QStringLiteral("排队中");
        case State::Running:
            return percent ? QStringLiteral("下载中 %1 %").arg(*percent) : QStringLiteral("下载中");
        case State::Paused:
            return QStringLiteral("已暂停");
        case State::Failed:
            return QStringLiteral("失败");
    }
    return {};
}

// An entry the queue does not hold gives an empty text, which clears its mark. The percent
// callback is called only for the running job.
QString QueueIndicators::stateOf(const std::string& entry) const {
    const std::optional<download::DownloadQueue::JobState> state = m_queue.jobState(entry);
    if (!state) return {};
    return stateText(*state,
                     *state == download::DownloadQueue::JobState::Running ? m_percent() : std::nullopt);
}

void QueueIndicators::refreshAll() {
    CataloguePage& page = m_window.cataloguePage();
    // Without a grid for the tile list, tiles are skipped and only the rows are marked.
    if (ui::IconGrid* grid = ui::IconGrid::ofListBox(page.tileList())) {
        for (int i = 0; i < grid->tileCount(); ++i) {
            grid->SetTileQueueState(i, stateOf(grid->tileTitle(i)).toStdString());
        }
    }
    ui::EntryCheckList* rows = page.checkList();
    for (int row = 0; row < rows->topLevelItemCount(); ++row) {
        rows->setRowQueueState(
            row, stateOf(rows->topLevelItem(row)->text(ui::EntryCheckList::kNameColumn).toStdString()));
    }
    m_window.setRecentRecords(recentLines(m_queue.history()));
    m_window.showDownloadCount(static_cast<int>(m_queue.activeCount()));
    showProgress();
}

// The flag makes repeated calls before the timer fires cost nothing: ten tiles added in one loop
// lead to a single refreshAll(). It is cleared before refreshAll(), so a request made during that
// refresh schedules another.
void QueueIndicators::scheduleRefresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshAll();
    });
}

void QueueIndicators::refreshRunning() {
    // An empty entry means nothing is running; only the progress is updated.
    const std::string entry = m_queue.currentEntry();
    if (!entry.empty()) {
        const QString state = stateOf(entry);
        CataloguePage& page = m_window.cataloguePage();
        if (ui::IconGrid* grid = ui::IconGrid::ofListBox(page.tileList())) {
            const int index = grid->findTile(entry);
            if (index >= 0) grid->SetTileQueueState(index, state.toStdString());
        }
        ui::EntryCheckList* rows = page.checkList();
        // Rows are matched exactly on the name column, and every matching row is marked.
        const QList<QTreeWidgetItem*> found =
            rows->findItems(QString::fromStdString(entry), Qt::MatchExactly, ui::EntryCheckList::kNameColumn);
        for (QTreeWidgetItem* item : found) {
            rows->setRowQueueState(rows->indexOfTopLevelItem(item), state);
        }
    }
    showProgress();
}

void QueueIndicators::showProgress() {
    const int count = static_cast<int>(m_queue.activeCount());
    // The percent is asked for only while jobs are active; with none, no percent is shown and the
    // plain title returns.
    const std::optional<int> percent = count > 0 ? m_percent() : std::nullopt;
    // m_shownCount starts at -1, so the first call always gets through.
    if (percent == m_shownPercent && count == m_shownCount) return;
    m_shownPercent = percent;
    m_shownCount = count;
    const bool told = m_taskbar != nullptr && m_taskbar->show(percent, count);
    // Without a taskbar that shows it, the title says it (the title is what the taskbar lists).
    m_window.setWindowTitle(!told && percent ? QStringLiteral("%1% - %2").arg(*percent).arg(m_title)
                                             : m_title);
}

}  // namespace ovelin::app
