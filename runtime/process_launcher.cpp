/*
 * Starts programs detached and hands files to opener programs kept as child QProcesses. An
 * opener's verdict arrives later through errorOccurred or finished, which report failures to
 * m_failed and schedule the process's deletion. A property marks openers whose verdict is pending;
 * pendingOpens counts them.
 */
#include "runtime/process_launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace ovelin::runtime {

namespace {
// Cleared before deleteLater, because the process stays a child until the event loop deletes it
// and would otherwise still be counted as pending.
const char* const kOpenerProperty = "ovelinOpener";
}

ProcessLauncher::ProcessLauncher(Failed failed, QString opener, QObject* parent)
    : QObject(parent), m_failed(std::move(failed)), m_opener(std::move(opener)) {}

ProcessLauncher::~ProcessLauncher() {
    // Destroying a running QProcess would kill it, and with it the start of what it opens.
    for (QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The handlers capture this launcher, so they must not run once it is gone.
        process->disconnect(this);
        // Unparented so the QObject destructor does not delete, and thereby kill, a running
        // opener.
        if (process->state() != QProcess::NotRunning) process->setParent(nullptr);
    }
}

int ProcessLauncher::pendingOpens() const {
    int pending = 0;
    for (const QProcess* process : findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (process->property(kOpenerProperty).toBool()) ++pending;
    }
    return pending;
}

bool ProcessLauncher::isExecutable(const std::string& path) const {
    // A folder or a file without execute permission gives false.
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isExecutable();
}

bool ProcessLauncher::startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& arg : arguments) args << QString::fromStdString(arg);
    // A stack QProcess is enough: startDetached runs a child that does not depend on this object.
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(args);
    if (process.startDetached()) return true;
    // The program takes the place of the path in the report, with Qt's error text as the cause.
    if (m_failed) m_failed(program, process.errorString().toStdString());
    return false;
}

bool ProcessLauncher::openWithDefaultApplication(const std::string& path) {
    return m_opener.isEmpty() ? openThePlatformWay(path) : openWith(m_opener, path);
}

bool ProcessLauncher::openWith(const QString& openerProgram, const std::string& path) {
    // Parented to the launcher, so findChildren sees it for pendingOpens and the destructor.
    auto* process = new QProcess(this);
    process->setProperty(kOpenerProperty, true);
    process->setProgram(openerProgram);
    process->setArguments({QString::fromStdString(path)});
    // All three streams go to the null device: the opener reads nothing and its output is
    // discarded.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const std::string opener = openerProgram.toStdString();
    connect(process, &QProcess::errorOccurred, this,
            [this, process, path, opener](QProcess::ProcessError error) {
                // Only a failed start is handled here; for a crash Qt also emits finished, which
                // reports it, so handling it here too would report twice.
                if (error != QProcess::FailedToStart) return;
                process->setProperty(kOpenerProperty, false);
                process->deleteLater();
                if (m_failed) m_failed(path, "找不到打开程序 " + opener);
            });
    connect(process, &QProcess::finished, this,
            [this, process, path, opener](int exitCode, QProcess::ExitStatus status) {
                process->setProperty(kOpenerProperty, false);
                process->deleteLater();
                // A normal exit with status 0 is success and reports nothing.
                if (status == QProcess::NormalExit && exitCode == 0) return;
                // xdg-open: 3 when no application or tool for the type was found, 4 when it failed.
                const std::string cause =
                    status != QProcess::NormalExit ? "打开程序 " + opener + " 异常结束"
                    : exitCode == 3                ? "没有可以打开它的程序"
                                    : "打开程序 " + opener + " 失败(状态 " + std::to_string(exitCode) + ")";
                // A crash gives the abnormal-end cause whatever the code; status 3 gives the
                // no-application cause; any other status, such as 4, names the opener and the
                // status.
                if (m_failed) m_failed(path, cause);
            });
    process->start();
    // True only means the opener was started; failure comes later through m_failed.
    return true;
}

}  // namespace ovelin::runtime
