#include <QApplication>

#include "app/application.h"

// ovelin-store [--title TEXT] [--catalogue SOURCE]
// Opens the main window and runs until it is closed; the exit code is then 0.
int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    ovelin::app::Application app(ovelin::app::Application::setupFromCommandLine(argc, argv));
    return app.run();
}
