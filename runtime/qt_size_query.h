#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "download/size_query.h"
#include "platform/file_size_probe.h"

namespace ovelin::runtime {

// Runs the size question on a thread of its own (it may wait up to the probe's time limits) and
// hands the answer back to the thread this object lives in. The worker is never waited for: it
// shares the probe, a dropped question's answer is discarded, and a worker still held by a name
// lookup finishes on its own. QtCore only, for the command line too.
class QtSizeQuery : public QObject, public download::SizeQuery {
  public:
    explicit QtSizeQuery(std::shared_ptr<platform::FileSizeProbe> probe, QObject* parent = nullptr);
    // A running question is stopped (the probe gives up at once); nothing waits for it.
    ~QtSizeQuery() override;

    void start(const std::string& url, Handler done) override;
    void cancel() override;

    struct Mailbox;  // shared with the workers

  private:
    std::shared_ptr<platform::FileSizeProbe> m_probe;
    std::shared_ptr<Mailbox> m_mailbox;
    std::uint64_t m_generation = 0;  // answers of dropped questions are recognised by it
    Handler m_done;
    std::stop_source m_stop;
};

}  // namespace ovelin::runtime
