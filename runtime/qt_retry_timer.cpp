#include "runtime/qt_retry_timer.h"

namespace ovelin::runtime {

QtRetryTimer::QtRetryTimer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The handler may start the next wait, which replaces m_elapsed: call a moved-out copy.
        std::function<void()> elapsed = std::move(m_elapsed);
        m_elapsed = {};
        if (elapsed) elapsed();
    });
}

void QtRetryTimer::start(std::chrono::milliseconds wait, std::function<void()> elapsed) {
    m_elapsed = std::move(elapsed);
    m_timer.start(wait);
}

void QtRetryTimer::cancel() {
    m_timer.stop();
    m_elapsed = {};
}

}  // namespace ovelin::runtime
