/*
 * Carries out the launcher's requests with QtCore, returning whether each detached start
 * succeeded.
 */
#include "app/process_launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace ovelin::app {

bool ProcessLauncher::isExecutable(const std::string& path) const {
    const QFileInfo info(QString::fromStdString(path));
    // A directory fails isFile() even when it carries the execute permission.
    return info.isFile() && info.isExecutable();
}

bool ProcessLauncher::startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    // Each argument passes as its own item, with no shell to split or expand it.
    for (const std::string& arg : arguments) args << QString::fromStdString(arg);
    return QProcess::startDetached(QString::fromStdString(program), args);
}

bool ProcessLauncher::openWithDefaultApplication(const std::string& path) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
}

}  // namespace ovelin::app
