#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/retry_timer.h"

namespace ovelin::testing {

// Stands in for the retry waits in tests of the download queue: a wait ends when the test says
// so. Starts ("wait N ms") and cancels of a running wait go to `log`.
class ScriptedTimer : public download::RetryTimer {
  public:
    explicit ScriptedTimer(std::vector<std::string>& log) : m_log(log) {}

    void start(std::chrono::milliseconds wait, std::function<void()> elapsed) override {
        m_log.push_back("wait " + std::to_string(wait.count()) + " ms");
        m_pending = std::move(elapsed);
    }
    void cancel() override {
        if (m_pending) m_log.push_back("wait cancel");
        m_pending.reset();
    }

    bool waiting() const { return m_pending.has_value(); }
    void elapse() {
        ASSERT_TRUE(m_pending) << "no wait runs";
        std::function<void()> elapsed = std::move(*m_pending);
        m_pending.reset();
        elapsed();
    }

  private:
    std::vector<std::string>& m_log;
    std::optional<std::function<void()>> m_pending;
};

}  // namespace ovelin::testing
