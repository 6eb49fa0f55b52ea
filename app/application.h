#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/desktop_integration.h"
#include "runtime/deployment_settings.h"

namespace ovelin::app {

class AppState;
class MainWindow;

// The composition root: builds the process-wide state, the platform services, the main window
// and the parts that work on it, and hands each what it needs.
class Application {
  public:
    struct Setup {
        std::string programDirectory;  // empty: the running program's folder
        // Where config.ini and Soft.html are looked for (ConfigFolders); empty: only the
        // program's folder.
        std::vector<std::string> configFolders;
        runtime::DeploymentSupply supply;  // what the deployment supplied
        std::string aria2Source;           // empty: the installed aria2c (OVELIN_ARIA2C, else PATH)
        FolderOpener openFolder;           // empty: the desktop's file manager, through `opener`
        std::string opener;                // a program that opens downloaded files and the download
                                           // folder; empty: the platform's way (ProcessLauncher)
        std::string notificationBus;       // D-Bus address for notifications; empty: the session bus
        // Where the drives are read from on Linux: a test's own mount table and sysfs; empty: this
        // machine's (native::MakeVolumes).
        std::string mountTable;
        std::string sysRoot;
        // The folder of what the user keeps (the download history); empty: the platform's own.
        std::string dataFolder;
    };

    // From the command line: the deployment file beside the program, then the options.
    static Setup setupFromCommandLine(int argc, const char* const* argv);

    explicit Application(Setup setup);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the main window's creation sequence and shows it.
    void start();
    // From now on a request from outside to end the program (SIGTERM, SIGINT, a logout) closes the
    // window without a question, keeping the queue for the next start (run() does this first).
    void watchTerminationRequests();
    // start(), then the event loop until the main window is gone; the program's exit code (0).
    int run();

    AppState& state();
    MainWindow& window();
    const std::string& programDirectory() const;
    // True while a catalogue load runs on the loader thread.
    bool loading() const;
    // Blocks until the loader has nothing queued or running. Only for callers that are not
    // the window thread, or when the loader needs no window call (tests pump events instead).
    void waitForLoader();

  private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}  // namespace ovelin::app
