#include "runtime/aria2_process_runner.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include "download/aria2_command.h"

namespace ovelin::runtime {

Aria2ProcessRunner::Aria2ProcessRunner(QObject* parent, QString lineBuffer, int stopLimitMs,
                                       std::unique_ptr<Aria2Stopper> stopper)
    : QObject(parent),
      m_lineBuffer(std::move(lineBuffer)),
      m_stopLimitMs(stopLimitMs),
      m_stopper(stopper ? std::move(stopper) : MakeAria2Stopper()) {}

Aria2ProcessRunner::~Aria2ProcessRunner() {
    if (m_process == nullptr) {
        return;
    }
    m_process->disconnect(this);
    // A second SIGTERM would make aria2 hurry; one is enough, then it gets the time it needs to
    // write its control file, so that the next -c run continues where this one stopped.
    stop();
    if (!m_process->waitForFinished(m_stopLimitMs)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_stopper->ended();
}

bool Aria2ProcessRunner::isRunning() const {
    return m_process != nullptr;
}

qint64 Aria2ProcessRunner::processId() const {
    return m_process != nullptr ? m_process->processId() : 0;
}

bool Aria2ProcessRunner::changeSpeedLimit(std::int64_t bytesPerSecond) {
    return isRunning() && m_stopper->changeSpeedLimit(bytesPerSecond);
}

void Aria2ProcessRunner::stop() {
    if (m_process == nullptr || m_stopRequested || m_process->state() == QProcess::NotRunning) {
        return;
    }
    m_stopRequested = true;
    m_stopper->requestStop(*m_process);
    // An aria2 that does not obey (stopped, stuck) is killed once the stop limit has passed; its
    // end then comes through `finished` as a crash.
    QTimer::singleShot(m_stopLimitMs, m_process, [process = m_process] {
        if (process->state() != QProcess::NotRunning) process->kill();
    });
}

std::uint32_t Aria2ProcessRunner::end() {
    const auto id = static_cast<std::uint32_t>(processId());
    stop();
    return id;
}

// The second request at the window's destruction. The child is reaped only once QProcess has seen it
// end, so while it runs its id is ours.
void Aria2ProcessRunner::endAgain(std::uint32_t id) {
    if (m_process != nullptr && id != 0 && m_process->processId() == static_cast<qint64>(id) &&
        m_process->state() == QProcess::Running) {
        m_stopper->requestStop(*m_process);
    }
}

void Aria2ProcessRunner::start(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::string& workingDirectory, ChunkSink sink,
                               FinishedHandler finished) {
    m_sink = std::move(sink);
    m_finished = std::move(finished);
    m_output.clear();
    m_stopRequested = false;
    m_attempts = 0;

    const QString program = QString::fromStdString(executable);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        endUnstarted();
        return;
    }
    m_program = program;
    m_arguments.clear();
    for (const std::string& arg : arguments) {
        m_arguments << QString::fromStdString(arg);
    }
    AdaptAria2Arguments(m_arguments);
    m_workingDirectory = QString::fromStdString(workingDirectory);
    launch();
}

void Aria2ProcessRunner::endUnstarted() {
    // Nothing to run: the job ends unstarted, reported from the event loop.
    QTimer::singleShot(0, this, [this] {
        FinishedHandler done = std::move(m_finished);
        if (done) {
            done(download::JobResult{});
        }
    });
}

void Aria2ProcessRunner::launch() {
    ++m_attempts;
    m_refused = false;
    const std::optional<std::vector<std::string>> options = m_stopper->prepare();
    if (!options) {
        endUnstarted();
        return;
    }
    QStringList args = m_arguments;
    for (const std::string& option : *options) {
        args << QString::fromStdString(option);
    }
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    PrepareAria2Child(*m_process);
    // aria2 would follow proxy variables of the environment by itself; the program gives it the
    // route its settings choose (the system's included) as arguments, so "none" means directly.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    m_process->setProcessEnvironment(environment);
    // Whatever aria2 might write relative to its working folder lands in the download folder,
    // never in the folder the program was started from.
    m_process->setWorkingDirectory(m_workingDirectory);
    // Into a pipe aria2 block-buffers its readout (4 KiB), so nothing would arrive until it exits;
    // stdbuf makes it line-buffered: one readout a second. stdbuf replaces itself with aria2, so
    // the child's signals and exit status are aria2's own.
    const QString lineBuffer = QStandardPaths::findExecutable(m_lineBuffer);
    if (lineBuffer.isEmpty()) {
        m_process->setProgram(m_program);
        m_process->setArguments(args);
    } else {
        m_process->setProgram(lineBuffer);
        m_process->setArguments(QStringList{QStringLiteral("-oL"), m_program} + args);
    }
    connect(m_process, &QProcess::readyRead, this, &Aria2ProcessRunner::readAvailable);
    const bool throughLineBuffer = !lineBuffer.isEmpty();
    connect(m_process, &QProcess::finished, this,
            [this, throughLineBuffer](int exitCode, QProcess::ExitStatus status) {
                if (m_refused) {
                    relaunch();
                } else if (status == QProcess::CrashExit) {
                    finish(download::JobResult::Ending::Crashed, -1);
                } else if (throughLineBuffer && exitCode >= 125 && exitCode <= 127) {
                    // stdbuf's own statuses: it could not run aria2 (aria2's end at 32).
                    finish(download::JobResult::Ending::NotStarted, -1);
                } else {
                    finish(download::JobResult::Ending::Exited, exitCode);
                }
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish(download::JobResult::Ending::NotStarted, -1);
        }
    });
    QProcess* launched = m_process;
    launched->start();
    // A start that failed has already finished the job (and the handler may have begun another).
    if (m_process == launched && launched->state() != QProcess::NotRunning) {
        m_stopper->started(*m_process, [this, launched] {
            // From the stopper's thread, while the process is still there: handled in this one.
            QMetaObject::invokeMethod(
                launched, [this, launched] { refuse(launched); }, Qt::QueuedConnection);
        });
    }
}

void Aria2ProcessRunner::refuse(QProcess* process) {
    if (process != m_process || m_refused || process->state() == QProcess::NotRunning) {
        return;
    }
    // Its download is still paused: ending it now loses nothing. Its end starts the next attempt.
    m_refused = true;
    process->kill();
}

void Aria2ProcessRunner::relaunch() {
    QProcess* process = m_process;
    m_process = nullptr;
    m_stopper->ended();
    process->disconnect(this);
    process->deleteLater();
    // Only what the attempt that runs the download prints is the job's output.
    m_output.clear();
    if (m_stopRequested || m_attempts >= kStartAttempts) {
        finishUnstarted();
        return;
    }
    launch();
}

void Aria2ProcessRunner::finishUnstarted() {
    download::JobResult result;
    m_output.clear();
    FinishedHandler done = std::move(m_finished);
    if (done) {
        done(result);
    }
}

void Aria2ProcessRunner::readAvailable() {
    if (m_process == nullptr) {
        return;
    }
    const QByteArray bytes = m_process->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    const std::string chunk(download::CutAtZero(std::string_view(bytes.constData(), bytes.size())));
    m_output += chunk;
    m_stopper->output(chunk);
    if (m_sink) {
        m_sink(chunk);
    }
}

void Aria2ProcessRunner::finish(download::JobResult::Ending ending, int exitStatus) {
    if (m_process == nullptr) {
        return;
    }
    readAvailable();  // what is still in the pipe after the exit
    QProcess* process = m_process;
    m_process = nullptr;
    m_stopper->ended();
    process->disconnect(this);
    process->deleteLater();
    download::JobResult result;
    result.ending = ending;
    result.exitStatus = ending == download::JobResult::Ending::Exited ? exitStatus : -1;
    result.output = std::move(m_output);
    m_output.clear();
    // The handler may start the next job, which replaces m_finished: call a moved-out copy.
    FinishedHandler done = std::move(m_finished);
    if (done) {
        done(result);
    }
}

}  // namespace ovelin::runtime
