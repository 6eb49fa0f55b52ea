#include <QApplication>

#include "app/application.h"
#include "app/desktop_integration.h"
#include "cli/command_line.h"
#include "runtime/console.h"

// ovelin-store [--title TEXT] [--catalogue SOURCE]
// Opens the main window and runs until it is closed; the exit code is then 0.
// A command word as first argument (one that does not start with "-") is for the command line;
// other arguments are checked before the window opens.
// SIGTERM and SIGINT (and a logout) close the window without asking: the queue is kept for the
// next start.
int main(int argc, char** argv) {
    // UTF-8 arguments everywhere (on Windows main's own are in the ANSI code page).
    std::vector<std::string> utf8 = ovelin::runtime::Utf8Arguments(argc, argv);
    std::vector<char*> arguments;
    for (std::string& argument : utf8) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    argc = static_cast<int>(utf8.size());
    argv = arguments.data();
    if (ovelin::cli::IsCommandLineInvocation(argc, argv)) {
        ovelin::runtime::AttachToParentConsole();
        return ovelin::cli::RunCommandLine(argc, argv);
    }
    if (const int refused = ovelin::cli::ValidateWindowArguments(argc, argv)) return refused;
    QApplication qtApp(argc, argv);
    // The launcher entry this window belongs to, and one language in Qt's own dialogs too.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.ovelin.Store"));
    QApplication::setWindowIcon(ovelin::app::ApplicationIcon());
    ovelin::app::InstallQtTranslations(qtApp);
    ovelin::app::InstallBundledFonts(QCoreApplication::applicationDirPath());
    ovelin::app::Application app(ovelin::app::Application::setupFromCommandLine(argc, argv));
    return app.run();
}
