#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "download/progress_monitor.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ovelin::ui {
class PictureButton;
class ProgressTrack;
}  // namespace ovelin::ui

namespace ovelin::app {

// The page "正在下载" of the main window: the running entry, the readout's figures, the folder, the
// progress bar and the time left, cancel, pause and the way back to the list, the queue, and the
// hidden box that holds aria2's newest output for the progress timer "时钟1". Every control keeps
// its layout name from the role table.
class DownloadPage : public QWidget {
    Q_OBJECT
  public:
    explicit DownloadPage(QWidget* parent = nullptr);

    // The entry that downloads now ("透明标签4", after "正在下载:").
    void setEntry(const std::string& name);
    std::string entry() const;
    // The folder the files go to ("透明标签33").
    void setFolder(const std::string& folder);
    std::string folder() const;
    // The readout's figures (speed, amount done, total, percent) with the captions that change
    // while a checksum is checked.
    void setFigures(const download::ProgressLabels& figures);
    download::ProgressLabels figures() const;
    // The bar's fill for `percent` of its width (not clamped, as the readout gives it).
    void setProgressPercent(int percent);
    int progressFillWidth() const;
    // "剩余时间 ..." under the bar; empty hides the words.
    void setTimeLeft(const std::string& line);
    std::string timeLeft() const;
    // "第 1 个,共 3 个", the entries that wait behind the running one, and after them the paused
    // jobs out of line, each marked "已暂停"; the selected rows stay selected when the list
    // changes (by their entries).
    void setQueue(const std::string& position, const std::vector<std::string>& waiting,
                  const std::vector<std::string>& paused = {});
    // "暂停" or "继续", offered only when `enabled`. A paused current job shows "已暂停" where the
    // time left goes, and no speed.
    void setPauseState(bool paused, bool enabled);
    // "全部暂停" and "全部继续", each offered only when it would change something.
    void setWholeQueueState(bool canPauseAll, bool canResumeAll);
    // The speed limit in force (bytes a second; 0: none): chosen in the box beside the speed, and
    // said beside it ("限速 2MB/S") while there is one.
    void setSpeedLimit(std::int64_t bytesPerSecond);
    std::int64_t speedLimit() const;
    QComboBox* speedLimitBox() const { return m_speedLimit; }
    QString speedLimitNote() const;
    // The rows of the waiting list that are selected, in row order.
    QList<int> selectedRows() const;
    // Downloads run or wait: the way back to the list is offered.
    void setRunning(bool running);
    bool isRunning() const;
    // aria2's newest output chunk, which the progress timer reads.
    void setOutputChunk(const std::string& chunk);
    std::string outputChunk() const;

    // "时钟1": ticks while a job runs.
    QTimer* progressTimer() const { return m_progressTimer; }
    ui::PictureButton* cancelButton() const { return m_cancelButton; }
    QPushButton* pauseButton() const { return m_pauseButton; }
    QPushButton* backToListButton() const { return m_backToList; }
    QListWidget* waitingList() const { return m_waitingList; }
    QPushButton* removeWaitingButton() const { return m_removeWaiting; }
    QPushButton* resumeWaitingButton() const { return m_resumeWaiting; }
    QPushButton* removeAllWaitingButton() const { return m_removeAllWaiting; }
    QPushButton* moveUpButton() const { return m_moveUp; }
    QPushButton* moveDownButton() const { return m_moveDown; }
    QPushButton* pauseAllButton() const { return m_pauseAll; }
    QPushButton* resumeAllButton() const { return m_resumeAll; }
    QLabel* timeLeftLabel() const { return m_timeLeft; }
    // The page's controls in the order Tab visits them: the page read left to right, top to bottom.
    QList<QWidget*> keyboardOrder() const;

  signals:
    void cancelClicked();
    // A speed limit chosen in the box (bytes a second; 0: none).
    void speedLimitChosen(std::int64_t bytesPerSecond);
    void pauseOrResumeClicked();
    void backToListClicked();
    // The entries of these rows leave the queue ("移出队列" or Delete on the list).
    void removeRowsRequested(const QList<int>& rows);
    void removeAllRequested();
    // The paused jobs of these rows go back in line ("继续" beside the list).
    void resumeRowsRequested(const QList<int>& rows);
    // The waiting entries of these rows move `delta` places ("上移", "下移", Ctrl+Up, Ctrl+Down).
    void moveRowsRequested(const QList<int>& rows, int delta);
    void pauseAllClicked();
    void resumeAllClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void requestRemoveWaiting();
    void requestMove(int delta);
    void showSelectionState();

    QLabel* m_phase = nullptr;
    QLabel* m_entry = nullptr;
    QLabel* m_speedCaption = nullptr;
    QLabel* m_limitNote = nullptr;
    QComboBox* m_speedLimit = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_amountCaption = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_percentCaption = nullptr;
    QLabel* m_percent = nullptr;
    ui::ProgressTrack* m_track = nullptr;
    QLabel* m_fill = nullptr;
    QTimer* m_progressTimer = nullptr;
    ui::PictureButton* m_cancelButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_backToList = nullptr;
    QLabel* m_timeLeft = nullptr;
    QLabel* m_queuePosition = nullptr;
    QListWidget* m_waitingList = nullptr;
    QPushButton* m_removeWaiting = nullptr;
    QPushButton* m_resumeWaiting = nullptr;
    QPushButton* m_removeAllWaiting = nullptr;
    QPushButton* m_moveUp = nullptr;
    QPushButton* m_moveDown = nullptr;
    QPushButton* m_pauseAll = nullptr;
    QPushButton* m_resumeAll = nullptr;
    std::size_t m_waitingCount = 0;  // rows of waiting entries; the paused ones follow
    QPlainTextEdit* m_output = nullptr;
    bool m_running = false;
};

}  // namespace ovelin::app
