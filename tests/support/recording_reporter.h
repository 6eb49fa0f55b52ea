#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "download/download_reporter.h"

namespace ovelin::testing {

// Stands in for the window in tests of the download queue. Messages stay open until the test
// closes them (closeMessage), as a user would; "下载后运行软件" is `ticked`. With Detail::Requests
// only the starts and stops of requests and the messages go to `log`; with Detail::EveryCall every
// call does.
class RecordingReporter : public download::DownloadReporter {
  public:
    enum class Detail { Requests, EveryCall };

    explicit RecordingReporter(std::vector<std::string>& log, Detail detail = Detail::Requests)
        : m_log(log), m_detail(detail) {}

    void requestStarted(const std::string& folder) override { m_log.push_back("requestStarted " + folder); }
    void requestStopped() override { m_log.push_back("requestStopped"); }
    void jobStarted(const std::string& entryName) override { every("jobStarted " + entryName); }
    void showMessage(const std::string& text, download::MessageIcon icon, bool topMost,
                     std::function<void()> closed) override {
        if (!m_open.empty()) {
            ADD_FAILURE() << "a second message box while one is open: " << text;
        }
        const char* iconName = icon == download::MessageIcon::Error     ? "error"
                               : icon == download::MessageIcon::Warning ? "warning"
                                                                        : "information";
        m_log.push_back(std::string("message[") + iconName + (topMost ? ",top] " : "] ") + text);
        m_open.push_back(std::move(closed));
    }
    bool runAfterDownload() const override { return ticked; }
    // A file with doubts is to run: the question is kept, and `agreeToRun` answers it at once.
    void confirmRun(const std::string& question, const std::string&, std::function<void(bool)> answer) override {
        questions.push_back(question);
        every("confirmRun " + question);
        answer(agreeToRun);
    }
    void progressStarted() override { every("progressStarted"); }
    void showOutputChunk(const std::string&) override {}
    void jobNotice(const std::string& text) override { every("notice " + text); }
    void progressStopped() override { every("progressStopped"); }
    void jobPaused() override { every("jobPaused"); }
    void jobResumed() override { every("jobResumed"); }
    void requestEnded(download::RequestOutcome outcome, const std::string& text) override {
        every(std::string("requestEnded ") +
              (outcome == download::RequestOutcome::Done     ? "done "
               : outcome == download::RequestOutcome::Failed ? "failed "
                                                             : "cancelled ") +
              text);
    }
    void queueChanged() override { every("queueChanged"); }
    void requestQueued(std::size_t position) override { every("queued at " + std::to_string(position)); }
    void jobFailedOnTheWay(const std::string& entryName, const std::string&) override {
        every("failed on the way " + entryName);
    }
    void jobFailed(const std::string& entryName, const std::string&) override {
        every("jobFailed " + entryName);
    }

    bool messageOpen() const { return !m_open.empty(); }
    void closeMessage() {
        ASSERT_FALSE(m_open.empty()) << "no message is open";
        std::function<void()> closed = std::move(m_open.front());
        m_open.pop_front();
        if (closed) {
            closed();
        }
    }

    bool ticked = false;
    bool agreeToRun = true;
    std::vector<std::string> questions;

  private:
    void every(std::string line) {
        if (m_detail == Detail::EveryCall) m_log.push_back(std::move(line));
    }

    std::vector<std::string>& m_log;
    Detail m_detail;
    std::deque<std::function<void()>> m_open;
};

}  // namespace ovelin::testing
