#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "download/launcher.h"

namespace ovelin::runtime {

// Starts downloaded files: programs directly (no shell), other files and folders the platform's
// way (runtime/linux: the desktop's opener program, xdg-open; runtime/win: the shell,
// ShellExecuteExW) or through an opener program the caller names. Every failure is told to
// `failed`, with the path and the cause: a program that cannot start at once, the shell's refusal
// at once, an opener program that is missing or ends with an error status (no application for the
// type, no file manager) once it has ended. Uses QtCore only.
class ProcessLauncher : public QObject, public download::Launcher {
  public:
    using Failed = std::function<void(const std::string& path, const std::string& cause)>;

    // `opener`: a program files and folders are handed to instead of the platform's way, called as
    // xdg-open is (tests name their own); empty: the platform's way.
    explicit ProcessLauncher(Failed failed = {}, QString opener = {}, QObject* parent = nullptr);
    // An opener still running is left to finish on its own (it may be the opened application).
    ~ProcessLauncher() override;

    bool isExecutable(const std::string& path) const override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    // True once the path has been handed on; the verdict comes through `failed` (from an opener
    // program once it has ended).
    bool openWithDefaultApplication(const std::string& path) override;
    // Windows: the system's Authenticode check. Linux: programs downloaded from the web carry no
    // signature the system checks, so there is nothing to say.
    download::ProgramSignature signatureOf(const std::string& path) const override;

    // Opener programs started whose verdict has not come yet.
    int pendingOpens() const;

  private:
    // The platform's way (runtime/linux or runtime/win).
    bool openThePlatformWay(const std::string& path);
    // Hands `path` to the opener program `opener`.
    bool openWith(const QString& opener, const std::string& path);

    Failed m_failed;
    QString m_opener;
};

}  // namespace ovelin::runtime
