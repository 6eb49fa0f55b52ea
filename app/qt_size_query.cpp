/*
 * Asks the probe about a URL on a worker thread and posts the answer back to this object's thread
 * as a queued call. A generation counter, raised by each start() and cancel(), lets a late answer
 * see that its question was dropped. The handler is moved out before it is called, so it runs at
 * most once.
 */
#include "app/qt_size_query.h"

#include <QMetaObject>

namespace ovelin::app {

QtSizeQuery::QtSizeQuery(platform::FileSizeProbe& probe, QObject* parent) : QObject(parent), m_probe(probe) {}

QtSizeQuery::~QtSizeQuery() {
    cancel();
}

void QtSizeQuery::start(const std::string& url, Handler done) {
    cancel();
    m_done = std::move(done);
    const std::uint64_t generation = ++m_generation;
    m_worker = std::jthread([this, url, generation](std::stop_token stop) {
        platform::ServedFile served = m_probe.servedFile(url, stop);
        if (stop.stop_requested()) return;
        // The answer is delivered on this object's thread; one for a dropped question is ignored.
        QMetaObject::invokeMethod(
            this,
            [this, served = std::move(served), generation] {
                if (generation != m_generation || !m_done) return;
                Handler done = std::move(m_done);
                m_done = {};
                done(served);
            },
            Qt::QueuedConnection);
    });
}

void QtSizeQuery::cancel() {
    ++m_generation;
    m_done = {};
    // Joining makes cancel() return only after the worker has stopped using m_probe.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

}  // namespace ovelin::app
