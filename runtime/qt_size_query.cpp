#include "runtime/qt_size_query.h"

#include <QMetaObject>
#include <mutex>
#include <thread>

namespace ovelin::runtime {

// The query as the workers see it: cleared (under the lock) when the query goes, so a worker that
// outlives it posts nothing. A call posted before that is dropped by Qt with the object.
struct QtSizeQuery::Mailbox {
    std::mutex mutex;
    QtSizeQuery* query = nullptr;
};

QtSizeQuery::QtSizeQuery(std::shared_ptr<platform::FileSizeProbe> probe, QObject* parent)
    : QObject(parent), m_probe(std::move(probe)), m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->query = this;
}

QtSizeQuery::~QtSizeQuery() {
    m_stop.request_stop();
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->query = nullptr;
}

void QtSizeQuery::start(const std::string& url, Handler done) {
    cancel();
    m_done = std::move(done);
    m_stop = std::stop_source();
    const std::uint64_t generation = ++m_generation;
    std::thread([probe = m_probe, mailbox = m_mailbox, url, generation, stop = m_stop.get_token()] {
        platform::ServedFile served = probe->servedFile(url, stop);
        if (stop.stop_requested()) return;
        const std::lock_guard lock(mailbox->mutex);
        if (mailbox->query == nullptr) return;
        // The answer is delivered on the query's thread; one for a dropped question is ignored.
        QMetaObject::invokeMethod(
            mailbox->query,
            [mailbox, served = std::move(served), generation] {
                QtSizeQuery* self = mailbox->query;
                if (self == nullptr || generation != self->m_generation || !self->m_done) return;
                Handler handler = std::move(self->m_done);
                self->m_done = {};
                handler(served);
            },
            Qt::QueuedConnection);
    }).detach();
}

void QtSizeQuery::cancel() {
    ++m_generation;
    m_done = {};
    m_stop.request_stop();
}

}  // namespace ovelin::runtime
