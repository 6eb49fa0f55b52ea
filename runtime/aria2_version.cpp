/*
 * Runs the aria2 at `executable` with --version and a 5-second limit, and takes the version from
 * the first line of its merged output; a failed start, timeout, non-zero exit or unexpected first
 * line gives nothing.
 */
#include "runtime/aria2_version.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ovelin::runtime {

std::optional<std::string> Aria2Version(const std::string& executable) {
    if (executable.empty()) return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(executable), {QStringLiteral("--version")}, QIODevice::ReadOnly);
    // Generous for a cold start under load; --version does no work beyond printing.
    if (!process.waitForFinished(5000)) {
        // Killed and briefly waited for, so the child has ended before the QProcess goes out of
        // scope.
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    // For output beginning "aria2 version 1.37.0\n…" the first line is "aria2 version 1.37.0".
    const QString first = QString::fromUtf8(process.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString prefix = QStringLiteral("aria2 version ");
    if (!first.startsWith(prefix) || first.size() == prefix.size()) return std::nullopt;
    return first.mid(prefix.size()).trimmed().toStdString();
}

}  // namespace ovelin::runtime
