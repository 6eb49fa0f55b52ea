#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/retry_timer.h"

namespace ovelin::download {

// The program's waits: 5, 15 and 45 seconds, growing so that a short outage is bridged soon and a
// longer one is not hammered.
std::vector<std::chrono::milliseconds> DefaultRetryWaits();

// The waits before a job whose way to the server failed is tried again: each wait once, in turn,
// counted from the job's start (or its resume by the user), then the failure stands.
class RetryPlan {
  public:
    // Without a timer nothing is tried again.
    RetryPlan(RetryTimer* timer, std::vector<std::chrono::milliseconds> waits)
        : m_timer(timer), m_waits(std::move(waits)) {}

    // Starts the next wait, after which `elapsed` is called, and returns what the page says
    // meanwhile ("连接中断,5 秒后重试(第 1 次,共 3 次)"); nothing when no wait is left.
    std::optional<std::string> wait(std::function<void()> elapsed);
    // Drops the running wait (its `elapsed` never comes).
    void cancel();
    // A new job or the user's resume: every wait is there again.
    void reset() { m_used = 0; }

  private:
    RetryTimer* m_timer;
    std::vector<std::chrono::milliseconds> m_waits;
    std::size_t m_used = 0;
};

}  // namespace ovelin::download
