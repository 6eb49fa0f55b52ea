#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "download/retry_timer.h"

namespace ovelin::runtime {

// The queue's waits before it tries a job again, on the event loop of the thread that owns it.
class QtRetryTimer : public QObject, public download::RetryTimer {
  public:
    explicit QtRetryTimer(QObject* parent = nullptr);

    void start(std::chrono::milliseconds wait, std::function<void()> elapsed) override;
    void cancel() override;

  private:
    QTimer m_timer;
    std::function<void()> m_elapsed;
};

}  // namespace ovelin::runtime
