#include "app/aria2_process_runner.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "download/aria2_command.h"

namespace ovelin::app {

Aria2ProcessRunner::Aria2ProcessRunner(QObject* parent, QString lineBuffer)
    : QObject(parent), m_lineBuffer(std::move(lineBuffer)) {}

Aria2ProcessRunner::~Aria2ProcessRunner() {
    if (m_process != nullptr) {
        m_process->disconnect(this);
        // Ending with SIGTERM lets aria2 write its control file, so the next -c run continues.
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

bool Aria2ProcessRunner::isRunning() const {
    return m_process != nullptr;
}

qint64 Aria2ProcessRunner::processId() const {
    return m_process != nullptr ? m_process->processId() : 0;
}

void Aria2ProcessRunner::stop() {
    if (m_process != nullptr) {
        m_process->terminate();
    }
}

std::uint32_t Aria2ProcessRunner::end() {
    const auto id = static_cast<std::uint32_t>(processId());
    stop();
    return id;
}

void Aria2ProcessRunner::endAgain(std::uint32_t id) {
    // The child is reaped only once QProcess has seen it end, so while it runs its id is ours.
    if (m_process != nullptr && id != 0 && m_process->processId() == static_cast<qint64>(id) &&
        m_process->state() == QProcess::Running) {
        m_process->terminate();
    }
}

void Aria2ProcessRunner::start(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::string& workingDirectory, ChunkSink sink,
                               FinishedHandler finished) {
    m_sink = std::move(sink);
    m_finished = std::move(finished);
    m_output.clear();

    const QString program = QString::fromStdString(executable);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        // Nothing to run: the job ends with empty output, reported from the event loop.
        QTimer::singleShot(0, this, [this] {
            FinishedHandler done = std::move(m_finished);
            done(std::string());
        });
        return;
    }
    QStringList args;
    for (const std::string& arg : arguments) {
        args << QString::fromStdString(arg);
    }
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Whatever aria2 might write relative to its working folder lands in the download folder,
    // never in the folder the program was started from.
    m_process->setWorkingDirectory(QString::fromStdString(workingDirectory));
    // Into a pipe aria2 block-buffers its readout (4 KiB), so nothing would arrive until it exits;
    // stdbuf makes it line-buffered: one readout a second.
    const QString lineBuffer = QStandardPaths::findExecutable(m_lineBuffer);
    if (lineBuffer.isEmpty()) {
        m_process->setProgram(program);
        m_process->setArguments(args);
    } else {
        m_process->setProgram(lineBuffer);
        m_process->setArguments(QStringList{QStringLiteral("-oL"), program} + args);
    }
    connect(m_process, &QProcess::readyRead, this, &Aria2ProcessRunner::readAvailable);
    connect(m_process, &QProcess::finished, this, &Aria2ProcessRunner::finish);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finish();
        }
    });
    m_process->start();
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
    if (m_sink) {
        m_sink(chunk);
    }
}

void Aria2ProcessRunner::finish() {
    if (m_process == nullptr) {
        return;
    }
    readAvailable();  // what is still in the pipe after the exit
    QProcess* process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    const std::string output = std::move(m_output);
    m_output.clear();
    // The handler may start the next job, which replaces m_finished: call a moved-out copy.
    FinishedHandler done = std::move(m_finished);
    if (done) {
        done(output);
    }
}

}  // namespace ovelin::app
