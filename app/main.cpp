#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "app/application.h"
#include "app/cli/command_line.h"
#include "app/main_window.h"

// ovelin-store [--title TEXT] [--catalogue SOURCE]
// Opens the main window and runs until it is closed; the exit code is then 0.
// A command word as first argument (one that does not start with "-") is for the command line;
// other arguments are checked before the window opens.
//
// OVELIN_CLOSE_AFTER_MS=N asks the main window to close N milliseconds after it opened, through
// the same close request as the window's own close (used to test the whole program's run).
int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-' && argv[1][0] != '\0') {
        return ovelin::cli::RunCommandLine(argc, argv);
    }
    if (ovelin::cli::IsCommandLineInvocation(argc, argv)) return ovelin::cli::RunCommandLine(argc, argv);
    if (const int refused = ovelin::cli::ValidateWindowArguments(argc, argv)) return refused;
    QApplication qtApp(argc, argv);
    ovelin::app::Application app(ovelin::app::Application::setupFromCommandLine(argc, argv));
    if (const char* closeAfter = std::getenv("OVELIN_CLOSE_AFTER_MS");
        closeAfter != nullptr && *closeAfter != '\0') {
        QTimer::singleShot(std::atoi(closeAfter), &app.window(), [&app] { app.window().close(); });
    }
    return app.run();
}
