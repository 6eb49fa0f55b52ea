#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace ovelin::testing {

// A second process for tests of what two processes do at once: a copy of the test process (fork)
// that runs `body` and ends with its result as exit code. The body may say once that it is ready
// (it holds a lock, say), which the test waits for. A child still running when the object ends is
// killed and reaped.
class ForkedChild {
  public:
    using Ready = std::function<void()>;
    explicit ForkedChild(const std::function<int(const Ready& ready)>& body);
    ~ForkedChild();
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t pid() const { return m_pid; }
    // True once the body has said it is ready; false when it ended first or `limit` passed.
    bool waitUntilReady(std::chrono::milliseconds limit);
    // Waits for the child to end: its exit code, or 128 + the signal that ended it.
    int wait();
    void kill(int signal);

  private:
    pid_t m_pid = -1;
    int m_readyPipe = -1;
    bool m_reaped = false;
    int m_code = -1;
};

}  // namespace ovelin::testing
