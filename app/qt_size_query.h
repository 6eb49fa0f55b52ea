#pragma once

#include <QObject>
#include <memory>
#include <thread>

#include "download/size_query.h"
#include "platform/file_size_probe.h"

namespace ovelin::app {

// Runs the size question on a thread of its own (it may wait up to the probe's time limits) and
// hands the answer back to the thread this object lives in. QtCore only, for the command line too.
class QtSizeQuery : public QObject, public download::SizeQuery {
  public:
    explicit QtSizeQuery(platform::FileSizeProbe& probe, QObject* parent = nullptr);
    // A running question is stopped (the probe gives up at once) and its thread joined.
    ~QtSizeQuery() override;

    void start(const std::string& url, Handler done) override;
    void cancel() override;

  private:
    platform::FileSizeProbe& m_probe;
    std::uint64_t m_generation = 0;  // answers of dropped questions are recognised by it
    Handler m_done;
    std::jthread m_worker;
};

}  // namespace ovelin::app
