/*
 * Drives the progress tick on a timer it is given, or on one it creates and parents, and hands
 * each reading to the monitor.
 */
#include "runtime/progress_ticker.h"

#include <utility>

namespace ovelin::runtime {

ProgressTicker::ProgressTicker(QTimer* timer, const OwnAria2& aria2,
                               const download::ChecksumVerifier& verifier, download::ProgressMonitor& monitor,
                               std::function<void()> tick)
    : m_timer(timer != nullptr ? timer : new QTimer(this)),
      m_aria2(aria2),
      m_verifier(verifier),
      m_monitor(monitor) {
    m_timer->setInterval(kPeriodMs);
    // Through this object: a timer the window keeps no longer calls once the ticker is gone.
    connect(m_timer, &QTimer::timeout, this, std::move(tick));
}

void ProgressTicker::start() {
    // m_timer is a QPointer, so a window-owned timer already destroyed reads as null and these
    // calls do nothing.
    if (m_timer) m_timer->start(kPeriodMs);
}

void ProgressTicker::stop() {
    if (m_timer) m_timer->stop();
}

bool ProgressTicker::isActive() const {
    return m_timer && m_timer->isActive();
}

std::optional<int> ProgressTicker::read(std::string_view newestChunk, download::ProgressLabels& labels) {
    // Busy while either the checksum check or aria2 runs, so a check after aria2 ends keeps
    // readings going.
    return m_monitor.onProgressTimer(m_verifier.isRunning() || m_aria2.running(), newestChunk, labels);
}

}  // namespace ovelin::runtime
