#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "download/download_queue.h"

namespace ovelin::app {

class MainWindow;
class TaskbarProgress;

// What the window shows of the queue outside the download page: the state of each entry's tile
// and check-list row ("排队中", "下载中 42 %", "已暂停", "失败"), the count on the tab "正在下载",
// the latest records on that tab while nothing downloads, and the progress on the taskbar (or in
// the window title where the desktop has no place for it).
class QueueIndicators : public QObject {
    Q_OBJECT
  public:
    // `percent`: the running job's download percent, none while it is not known.
    QueueIndicators(MainWindow& window, const download::DownloadQueue& queue,
                    std::function<std::optional<int>()> percent, TaskbarProgress* taskbar);
    ~QueueIndicators() override;

    // Every tile and row, the tab and the taskbar (the queue changed, entries were added).
    void refreshAll();
    // The running entry's tile or row and the taskbar only (a progress tick).
    void refreshRunning();
    // refreshAll() once the window thread is free: tiles added one by one are marked together.
    void scheduleRefresh();

    // The mark of a queue state; `percent` for a running job whose percent is known.
    static QString stateText(download::DownloadQueue::JobState state, std::optional<int> percent);

  private:
    QString stateOf(const std::string& entry) const;
    void showProgress();

    MainWindow& m_window;
    const download::DownloadQueue& m_queue;
    std::function<std::optional<int>()> m_percent;
    TaskbarProgress* m_taskbar;
    QString m_title;  // the window title without a percent
    std::optional<int> m_shownPercent;
    int m_shownCount = -1;
    bool m_refreshPending = false;
};

}  // namespace ovelin::app
