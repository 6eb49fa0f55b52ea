#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovelin::download {

enum class MessageIcon { Error, Warning, Information };

// How a download request ended.
enum class RequestOutcome { Done, Failed, Cancelled };

// What the download queue tells about its downloads, and the little it asks. The window shows
// these on its download page, the command line prints them.
class DownloadReporter {
  public:
    virtual ~DownloadReporter() = default;

    // A request begins, its jobs to be downloaded into `folder` (the current download folder); the
    // figures of its downloads are not known before aria2's first readout.
    virtual void requestStarted(const std::string& folder) = 0;
    // The request no longer runs: its last job ended, it was cancelled, or it had no job at all.
    // Follows every requestStarted, once.
    virtual void requestStopped() = 0;
    // A job becomes the current one (its first attempt or a retry): its checks, its size and aria2
    // follow. The previous job's figures are no longer its own.
    virtual void jobStarted(const std::string& entryName) = 0;
    // Shows a message titled "提示"; `closed` (may be empty) runs after the user has closed it.
    virtual void showMessage(const std::string& text, MessageIcon icon, bool topMost,
                             std::function<void()> closed) = 0;
    // The check box "下载后运行软件", read at the moment it matters.
    virtual bool runAfterDownload() const = 0;
    // A downloaded file is to run but has doubts (see RunCheck): `answer` gets true when the user
    // agrees that it starts. The queue does not wait for the answer. By default nobody agrees.
    virtual void confirmRun(const std::string& /*question*/, const std::string& /*reason*/,
                            std::function<void(bool)> answer) {
        answer(false);
    }
    // A job's download begins (its size is learned, then aria2 runs): no progress yet, no output,
    // the progress readout every 500 ms.
    virtual void progressStarted() = 0;
    // The newest output chunk of aria2, or the readout of a checksum check.
    virtual void showOutputChunk(const std::string& chunk) = 0;
    // Something the user should know about the current job that is no failure (it is begun afresh,
    // or tried again after a wait); shown on the download page where aria2's output goes.
    virtual void jobNotice(const std::string& text) { showOutputChunk(text); }
    // The job's download has ended (done, failed or cancelled): no more progress readouts.
    virtual void progressStopped() = 0;
    // aria2 has stopped for a pause, its partial kept: no progress readouts until jobResumed.
    virtual void jobPaused() = 0;
    // The paused job goes on: its size is learned again and aria2 continues the partial; its
    // figures are not known before aria2's first readout.
    virtual void jobResumed() = 0;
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
    // A request made while another ran was appended to it; its first job is at `position`
    // (1-based, as positionText counts).
    virtual void requestQueued(std::size_t /*position*/) {}
    // A job failed while other jobs wait: it is recorded and the queue goes on at once, without a
    // message; the failure is told again with the others when the request ends (failuresEnded).
    virtual void jobFailedOnTheWay(const std::string& /*entryName*/, const std::string& /*text*/) {}
    // The request has ended and the jobs that failed on the way (entry, message) are told
    // together: `summary` names them. Nothing waits for an answer; by default it is a message.
    virtual void failuresEnded(const std::vector<std::pair<std::string, std::string>>& /*failures*/,
                               const std::string& summary) {
        showMessage(summary, MessageIcon::Warning, true, {});
    }
};

}  // namespace ovelin::download
