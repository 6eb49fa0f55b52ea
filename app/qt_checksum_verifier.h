#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

#include "download/checksum_verifier.h"

namespace ovelin::app {

// Hashes a finished download on a thread of its own and hands progress and the result back to the
// thread that started it through Qt's queued calls. Progress is handed back at most a few times a
// second, so the window thread spends next to nothing on a check of many gigabytes.
// Uses QtCore only (the command line uses it too).
class QtChecksumVerifier : public QObject, public download::ChecksumVerifier {
    Q_OBJECT
  public:
    explicit QtChecksumVerifier(QObject* parent = nullptr);
    // Stops a running check and waits for its thread.
    ~QtChecksumVerifier() override;

    void start(const std::string& path, platform::DigestAlgorithm algorithm, Progress progress,
               Finished finished) override;
    void stop() override;
    bool isRunning() const override;

  private:
    void join();

    std::thread m_worker;
    // Shared with the worker: set to stop it. A new check gets a new flag, so a stopped worker
    // that is still finishing its last read never reports into the next check.
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_running = false;
    Progress m_progress;
    Finished m_finished;
};

}  // namespace ovelin::app
