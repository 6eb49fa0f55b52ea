#pragma once

#include <chrono>
#include <functional>

namespace ovelin::download {

// Waits before the queue tries a job again, without holding the window: the end of a wait comes
// later, from the event loop, like the runner's "ended" event.
class RetryTimer {
  public:
    virtual ~RetryTimer() = default;

    // Calls `elapsed` once `wait` has passed; never from inside start(). A wait still running is
    // dropped first.
    virtual void start(std::chrono::milliseconds wait, std::function<void()> elapsed) = 0;
    // Drops the running wait: its `elapsed` is never called.
    virtual void cancel() = 0;
};

}  // namespace ovelin::download
