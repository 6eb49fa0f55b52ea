#include "runtime/qt_checksum_verifier.h"

#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <mutex>
#include <thread>

namespace ovelin::runtime {

namespace {
// How often progress goes to the window thread; the progress timer reads it every 500 ms.
constexpr auto kProgressPeriod = std::chrono::milliseconds(200);
}  // namespace

// The verifier as the workers see it: cleared (under the lock) when the verifier goes, so a worker
// that outlives it posts nothing. A call posted before that is dropped by Qt with the object.
struct QtChecksumVerifier::Mailbox {
    std::mutex mutex;
    QtChecksumVerifier* verifier = nullptr;

    template <typename Call>
    void post(Call call) {
        const std::lock_guard lock(mutex);
        if (verifier != nullptr) QMetaObject::invokeMethod(verifier, std::move(call), Qt::QueuedConnection);
    }
};

QtChecksumVerifier::QtChecksumVerifier(QObject* parent)
    : QObject(parent), m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->verifier = this;
}

QtChecksumVerifier::~QtChecksumVerifier() {
    if (m_stop) m_stop->store(true);
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->verifier = nullptr;
}

bool QtChecksumVerifier::isRunning() const {
    return m_running;
}

// The worker reports back once it has let go of the file (Status::Stopped, unless it had finished).
void QtChecksumVerifier::stop() {
    if (m_stop) m_stop->store(true);
    m_progress = {};
}

void QtChecksumVerifier::deliver(std::uint64_t generation, const platform::FileDigest& digest) {
    if (generation != m_generation || !m_running) return;
    m_running = false;
    m_progress = {};
    // The handler may start the next check: call a moved-out copy.
    Finished done = std::move(m_finished);
    m_finished = {};
    if (done) done(digest);
}

void QtChecksumVerifier::start(const std::string& path, platform::DigestAlgorithm algorithm,
                               Progress progress, Finished finished) {
    // A check still running is abandoned without a report.
    if (m_stop) m_stop->store(true);
    const std::uint64_t generation = ++m_generation;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    std::thread([mailbox = m_mailbox, path, algorithm, stopFlag = m_stop, generation] {
        auto lastReport = std::chrono::steady_clock::now();
        const platform::FileDigest digest =
            platform::DigestFile(path, algorithm, [&](std::uint64_t done, std::uint64_t total) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastReport >= kProgressPeriod) {
                    lastReport = now;
                    mailbox->post([mailbox, generation, stopFlag, done, total] {
                        QtChecksumVerifier* self = mailbox->verifier;
                        if (self != nullptr && !stopFlag->load() && generation == self->m_generation &&
                            self->m_progress)
                            self->m_progress(done, total);
                    });
                }
                return !stopFlag->load();
            });
        mailbox->post([mailbox, generation, digest] {
            if (QtChecksumVerifier* self = mailbox->verifier) self->deliver(generation, digest);
        });
    }).detach();
}

}  // namespace ovelin::runtime
