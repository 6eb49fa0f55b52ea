#pragma once

#include <QObject>
#include <QProcess>
#include <string>
#include <vector>

#include "app/own_aria2.h"
#include "download/job_runner.h"

namespace ovelin::app {

// Runs aria2 as a child with merged output, event-driven: chunks arrive through readyRead and the
// end through finished, so the window stays responsive without polling or a nested event loop.
// Uses QtCore only, so that the command line can reuse it under a QCoreApplication.
class Aria2ProcessRunner : public QObject, public download::JobRunner, public OwnAria2 {
    Q_OBJECT
  public:
    explicit Aria2ProcessRunner(QObject* parent = nullptr, QString lineBuffer = QStringLiteral("stdbuf"));
    ~Aria2ProcessRunner() override;

    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, ChunkSink sink, FinishedHandler finished) override;
    bool isRunning() const;
    // The running child's process id; 0 when none runs.
    qint64 processId() const;
    void stop() override;

    // OwnAria2: this runner's child is the program's own aria2.
    bool running() const override { return isRunning(); }
    std::uint32_t end() override;
    void endAgain(std::uint32_t id) override;

  private:
    void readAvailable();
    void finish();

    QString m_lineBuffer;
    QProcess* m_process = nullptr;
    ChunkSink m_sink;
    FinishedHandler m_finished;
    std::string m_output;
};

}  // namespace ovelin::app
