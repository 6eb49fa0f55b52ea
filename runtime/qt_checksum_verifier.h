#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>

#include "download/checksum_verifier.h"

namespace ovelin::runtime {

// Hashes a finished download on a thread of its own and hands progress and the result back to the
// thread that started it through Qt's queued calls. Progress is handed back at most a few times a
// second, so the window thread spends next to nothing on a check of many gigabytes.
// The worker is never waited for: it owns what it uses, and its reports reach this object only
// while it lives, so stopping or destroying the verifier returns at once.
// Uses QtCore only (the command line uses it too).
class QtChecksumVerifier : public QObject, public download::ChecksumVerifier {
    Q_OBJECT
  public:
    explicit QtChecksumVerifier(QObject* parent = nullptr);
    // A running check is stopped; its worker ends at its next read, on its own.
    ~QtChecksumVerifier() override;

    void start(const std::string& path, platform::DigestAlgorithm algorithm, Progress progress,
               Finished finished) override;
    void stop() override;
    bool isRunning() const override;

    struct Mailbox;  // shared with the workers

  private:
    void deliver(std::uint64_t generation, const platform::FileDigest& digest);

    std::shared_ptr<Mailbox> m_mailbox;
    // Set to stop the running worker. A new check gets a new flag and a new generation, so a
    // replaced worker that is still finishing its last read never reports into the next check.
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::uint64_t m_generation = 0;
    bool m_running = false;
    Progress m_progress;
    Finished m_finished;
};

}  // namespace ovelin::runtime
