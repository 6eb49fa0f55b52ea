#pragma once

#include <QObject>
#include <QProcess>
#include <memory>
#include <string>
#include <vector>

#include "download/job_runner.h"
#include "runtime/aria2_stopper.h"
#include "runtime/own_aria2.h"

namespace ovelin::runtime {

// Runs aria2 as a child with merged output, event-driven: chunks arrive through readyRead and the
// end through finished, so the window stays responsive without polling or a nested event loop.
// Uses QtCore only, so that the command line can reuse it under a QCoreApplication.
//
// aria2 runs in a process group of its own: a terminal's Ctrl+C reaches the program only, which
// ends aria2 through stop() (or this runner's destruction) and lets it save its control file.
class Aria2ProcessRunner : public QObject, public download::JobRunner, public OwnAria2 {
    Q_OBJECT
  public:
    // `stopLimitMs`: how long aria2 is given after stop() before it is killed.
    // `stopper`: how aria2 is asked to stop; null: this platform's way (MakeAria2Stopper).
    explicit Aria2ProcessRunner(QObject* parent = nullptr, QString lineBuffer = QStringLiteral("stdbuf"),
                                int stopLimitMs = kStopWaitMs,
                                std::unique_ptr<Aria2Stopper> stopper = nullptr);
    // A child still running is ended as stop() does and waited for (up to the stop limit), so
    // that it has saved its state before the program goes on to end.
    ~Aria2ProcessRunner() override;

    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, ChunkSink sink, FinishedHandler finished) override;
    // Asks aria2 to end (the platform's way); one that has not ended by the stop limit is killed.
    void stop() override;
    bool isRunning() const;
    // The running child's process id; 0 when none runs.
    qint64 processId() const;
    // Asks the running aria2 to download at most `bytesPerSecond` from now on (0: no limit),
    // without a restart. False when none runs or its stopper offers no control interface: the
    // limit then applies from the next start.
    bool changeSpeedLimit(std::int64_t bytesPerSecond);

    // OwnAria2: this runner's child is the program's own aria2.
    bool running() const override { return isRunning(); }
    std::uint32_t end() override;
    void endAgain(std::uint32_t id) override;

    // aria2 ends within about a second of SIGTERM (some three after a JSON-RPC shutdown); a busy machine may
    // take much longer to let it close its connections and write its control file. Only past this it is
    // killed.
    static constexpr int kStopWaitMs = 30000;

    // How many times aria2 is started for one job when its stopper cannot take control of it (the
    // port of its interface taken by another process in the meantime) before the job ends unstarted.
    static constexpr int kStartAttempts = 3;

  private:
    void launch();
    void refuse(QProcess* process);
    void relaunch();
    void endUnstarted();
    void finishUnstarted();
    void readAvailable();
    void finish(download::JobResult::Ending ending, int exitStatus);

    QString m_lineBuffer;
    int m_stopLimitMs;
    std::unique_ptr<Aria2Stopper> m_stopper;
    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    int m_attempts = 0;
    bool m_refused = false;  // the stopper could not take control: this child goes, another comes
    QProcess* m_process = nullptr;
    bool m_stopRequested = false;
    ChunkSink m_sink;
    FinishedHandler m_finished;
    std::string m_output;
};

}  // namespace ovelin::runtime
