#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ovelin::download {

// The values of the download page the queue sets itself (the window knows which control shows
// each); the progress readout sets the others.
enum class ControlRole { EntryName, SpeedValue, AmountValue, TotalValue, PercentValue, FolderValue };

enum class MessageIcon { Error, Warning, Information };

// How a download request ended.
enum class RequestOutcome { Done, Failed, Cancelled };

// What the download queue shows and asks in the window.
class DownloadReporter {
  public:
    virtual ~DownloadReporter() = default;

    // 0: the catalogue page "系统选择", 1: the download page "正在下载".
    virtual void selectPage(int page) = 0;
    // Sets the main window's label of `role` (the speed value, the entry name, ...).
    virtual void setLabel(ControlRole role, const std::string& text) = 0;
    // Shows a message titled "提示"; `closed` (may be empty) runs after the user has closed it.
    virtual void showMessage(const std::string& text, MessageIcon icon, bool topMost,
                             std::function<void()> closed) = 0;
    // The check box "下载后运行软件", read at the moment it matters.
    virtual bool runAfterDownload() const = 0;
    // A job starts (its size is learned, then aria2 runs): empty bar, empty output box, progress
    // timer at 500 ms.
    virtual void progressStarted() = 0;
    // The newest output chunk of aria2 (the hidden box the progress timer reads).
    virtual void showOutputChunk(const std::string& chunk) = 0;
    // aria2 has ended: progress timer stopped.
    virtual void progressStopped() = 0;
    // A request that ran has ended: no job of it runs or waits any more without the user.
    // `text` is what its message says. Reported once per request, before that message shows.
    virtual void requestEnded(RequestOutcome /*outcome*/, const std::string& /*text*/) {}
    // The queue's content or state changed: a job started, ended, was added, removed, paused or
    // resumed, or the request ended. Ask DownloadQueue for positionText(), waitingEntries(),
    // isPaused() and canPause().
    virtual void queueChanged() {}
    // A job failed. Told just before its failure message (showMessage, warning icon) is shown, so
    // the window can offer "重试" in or beside that message: DownloadQueue::Retry(entryName) runs
    // the same job again, at once or after what is queued.
    virtual void jobFailed(const std::string& /*entryName*/, const std::string& /*text*/) {}
};

}  // namespace ovelin::download
