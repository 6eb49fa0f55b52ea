#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "download/launcher.h"

namespace ovelin::app {

// Starts downloaded files: programs directly (no shell), other files and folders through the
// desktop's opener ("xdg-open"). Every failure is told to `failed`, with the path and the cause:
// a program that cannot start at once, an opener that is missing or ends with an error status (no
// application for the type, no file manager) once it has ended. Uses QtCore only.
class ProcessLauncher : public QObject, public download::Launcher {
  public:
    using Failed = std::function<void(const std::string& path, const std::string& cause)>;

    explicit ProcessLauncher(Failed failed = {}, QString opener = QStringLiteral("xdg-open"),
                             QObject* parent = nullptr);
    // An opener still running is left to finish on its own (it may be the opened application).
    ~ProcessLauncher() override;

    bool isExecutable(const std::string& path) const override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    // True once the opener has started; its verdict comes later, through `failed`.
    bool openWithDefaultApplication(const std::string& path) override;

    // Openers started whose verdict has not come yet.
    int pendingOpens() const;

  private:
    Failed m_failed;
    QString m_opener;
};

}  // namespace ovelin::app
