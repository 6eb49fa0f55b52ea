#include "app/qt_checksum_verifier.h"

#include <QMetaObject>
#include <chrono>

namespace ovelin::app {

namespace {
// How often progress goes to the window thread; the progress timer reads it every 500 ms.
constexpr auto kProgressPeriod = std::chrono::milliseconds(200);
}  // namespace

QtChecksumVerifier::QtChecksumVerifier(QObject* parent) : QObject(parent) {}

QtChecksumVerifier::~QtChecksumVerifier() {
    stop();
    join();
}

bool QtChecksumVerifier::isRunning() const {
    return m_running;
}

void QtChecksumVerifier::join() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void QtChecksumVerifier::stop() {
    if (m_stop) {
        m_stop->store(true);
    }
    m_running = false;
    m_progress = {};
    m_finished = {};
}

void QtChecksumVerifier::start(const std::string& path, platform::DigestAlgorithm algorithm,
                               Progress progress, Finished finished) {
    stop();
    join();  // a stopped check ends at its next read
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    // The worker's calls are queued to this object; the destructor joins the worker first.
    m_worker = std::thread([this, path, algorithm, stopFlag = m_stop] {
        auto lastReport = std::chrono::steady_clock::now();
        const platform::FileDigest digest =
            platform::DigestFile(path, algorithm, [&](std::uint64_t done, std::uint64_t total) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastReport >= kProgressPeriod) {
                    lastReport = now;
                    QMetaObject::invokeMethod(
                        this,
                        [this, stopFlag, done, total] {
                            if (!stopFlag->load() && m_progress) m_progress(done, total);
                        },
                        Qt::QueuedConnection);
                }
                return !stopFlag->load();
            });
        QMetaObject::invokeMethod(
            this,
            [this, stopFlag, digest] {
                if (stopFlag->load() || !m_running) return;
                m_running = false;
                m_progress = {};
                // The handler may start the next check: call a moved-out copy.
                Finished done = std::move(m_finished);
                m_finished = {};
                if (done) done(digest);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ovelin::app
