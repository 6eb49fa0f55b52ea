#include "app/application.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "app/app_state.h"
#include "app/data_folder.h"
#include "app/desktop_notifier.h"
#include "app/download_controller.h"
#include "app/history_dialog.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/process_launcher.h"
#include "app/qt_catalogue_view.h"
#include "app/qt_folder_chooser_ui.h"
#include "app/shutdown_controller.h"
#include "app/termination_watch.h"
#include "app/work_dir.h"
#include "catalogue/catalogue_loader.h"
#include "download/download_history.h"
#include "download/unfinished_jobs.h"
#include "native_platform.h"  // app/linux or app/win, chosen by the build
#include "storage/download_location.h"
#include "storage/folder_chooser.h"
#include "storage/path_utils.h"
#include "ui/accessible_factory.h"

namespace ovelin::app {

struct Application::Parts {
    explicit Parts(Setup setup)
        : programDirectory(setup.programDirectory.empty() ? system.programDirectory()
                                                          : setup.programDirectory),
          aria2Source(setup.aria2Source.empty() ? native::DefaultAria2Source() : setup.aria2Source),
          configFolders(setup.configFolders.empty() ? std::vector<std::string>{programDirectory}
                                                    : setup.configFolders),
          volumes(native::MakeVolumes(setup.mountTable, setup.sysRoot)),
          settings(native::MakeSettingsStore(system)),
          window(state, LocateConfigFile(configFolders, "config.ini")),
          view(window, state.Grid),
          folderUi(&window),
          location(volumes, fileSystem, settingsTable),
          chooser(volumes, location, settingsTable, state.DownloadDir, folderUi),
          ownAria2(*this),
          shutdown(&window, ownAria2, messageBox, state.abandonedProcessId, [this] { stopLoader(); }),
          opener(setup.opener),
          folderOpener(
              [this](const std::string& folder, const std::string& cause) {
                  messageBox.inform(&window, "无法打开下载目录：" + folder + "\n原因: " + cause,
                                    download::MessageIcon::Error, false, {});
              },
              QString::fromStdString(setup.opener)),
          openFolder(setup.openFolder ? std::move(setup.openFolder) : [this](const std::string& folder) {
              // A failure found once the opener has ended is told by the opener itself.
              folderOpener.openWithDefaultApplication(folder);
              return true;
          }),
          notifier(&window, QString::fromStdString(setup.notificationBus)),
          history(fileSystem, HistoryFilePath(setup.dataFolder.empty() ? native::DefaultDataFolder() : setup.dataFolder,
                                           native::kSeparator)) {
        state.ProductTitle = SettleProductTitle(setup.supply.title);
        notifier.setApplicationName(QString::fromStdString(state.ProductTitle));
        supply = std::move(setup.supply);
    }

    native::SystemInfo system;
    std::string programDirectory;
    std::string aria2Source;
    std::vector<std::string> configFolders;
    DeploymentSupply supply;
    native::FileSystem fileSystem;
    native::Volumes volumes;
    native::SettingsStore settings;
    storage::SettingsTable settingsTable{settings};
    native::HttpClient http;
    std::shared_ptr<native::FileSizeProbe> sizeProbe = std::make_shared<native::FileSizeProbe>();
    native::ProcessTable processes;
    AppState state;
    MainWindow window;
    QtCatalogueView view;
    QtFolderChooserUi folderUi;
    storage::DownloadLocation location;
    storage::FolderChooser chooser;
    QtMessageBox messageBox;
    // The download runner's aria2, once downloads exist. The close flows ask whenever a request
    // runs, also while it learns the file's size or checks its checksum, and aria2 not running.
    struct DownloadsAria2 : OwnAria2 {
        explicit DownloadsAria2(Parts& parts) : parts(parts) {}
        bool running() const override {
            return parts.downloads && (parts.downloads->isRunning() || parts.downloads->ownAria2().running());
        }
        std::uint32_t end() override { return parts.downloads ? parts.downloads->ownAria2().end() : 0; }
        void endAgain(std::uint32_t id) override {
            if (parts.downloads) parts.downloads->ownAria2().endAgain(id);
        }
        Parts& parts;
    } ownAria2;
    ShutdownController shutdown;
    std::string opener;
    ProcessLauncher folderOpener;
    FolderOpener openFolder;
    DesktopNotifier notifier;
    // Every ended download, in the data folder; the unfinished ones, in the work folder (opened
    // once the work folder is settled).
    download::DownloadHistory history;
    std::unique_ptr<download::UnfinishedJobs> unfinished;
    // Made once the work folder exists (it holds the catalogue copy and the aria2 copy); it works
    // on the state's job queue.
    std::unique_ptr<DownloadController> downloads;
    // Made once the work folder exists; destroyed first, which joins its thread.
    std::unique_ptr<catalogue::CatalogueLoader> loaderThread;  // the loader thread
    bool shutDown = false;
    bool destroyed = false;

    void StartLoader() {
        if (shutDown) {
            return;
        }
        if (!loaderThread) {
            loaderThread = std::make_unique<catalogue::CatalogueLoader>(
                state.WorkDir, http, [this] { location.ResolveDownloadDir(state.DownloadDir); },
                [this] {
                    // Settled anew at every load; only the loader reads it.
                    state.CatalogueSource = SettleCatalogueSource(supply.catalogue, configFolders);
                    return state.CatalogueSource;
                },
                [this] { return state.DownloadMode.load(); }, view, state.Ini);
        }
        loaderThread->StartLoad();
    }

    // The loader is released from any view call it waits in and asked to stop.
    void stopLoader() {
        shutDown = true;
        view.shutDown();
        catalogue::StopThread(loaderThread.get());
    }

    // What still runs for the window stops: the progress timer, an abandoned aria2, the loader.
    void onWindowDestroyed() {
        if (destroyed) {
            return;
        }
        destroyed = true;
        shutdown.OnMainWindowDestroyed();
        stopLoader();
    }

    void prepareWorkDir() {
        state.WorkDir = PrepareWorkDir(system, fileSystem, aria2Source);
        openRecords();
        downloads = std::make_unique<DownloadController>(
            &window,
            DownloadSetup{state.WorkDir, [this] { return state.DownloadDir.get(); }, system, fileSystem,
                          volumes, processes, state.Ini, state.JobQueue, opener,
                          history.path().empty() ? nullptr : &history, unfinished.get()},
            messageBox, sizeProbe);
        QObject::connect(downloads.get(), &DownloadController::downloadRequestEnded, &window,
                         [this](download::RequestOutcome outcome, const std::string& text) {
                             notifier.requestEnded(outcome, text);
                         });
        downloads->OfferUnfinished();
    }

    // "下载记录": the history as it is now (the menu is closed while downloads run, so nothing
    // is added meanwhile); files and folders open through the download engine's opener.
    void showHistory() {
        if (history.path().empty()) {
            messageBox.inform(&window, "没有可用的数据目录，下载记录无法保存。",
                              download::MessageIcon::Warning, false, {});
            return;
        }
        HistoryActions actions;
        actions.openFile = [this](const std::string& path) {
            if (downloads) downloads->OpenPath(path);
        };
        actions.openFolder = [this](const std::string& folder) {
            if (downloads) downloads->OpenPath(folder);
        };
        actions.downloadAgain = [this](const std::string& entry) {
            if (downloads) downloads->StartSingleDownload(entry);
        };
        HistoryDialog dialog(history, fileSystem, messageBox, std::move(actions), &window);
        dialog.exec();
        if (downloads) downloads->RefreshDownloadedMarks();
    }

    // The history and the unfinished jobs are read once; a file that could not be read is kept
    // aside (never the downloaded files) and the user is told once, without stopping anything.
    void openRecords() {
        std::vector<std::string> keptAside;
        bool unreadable = false;
        if (!history.path().empty()) {
            const download::StateFileProblem problem = history.open();
            unreadable = unreadable || problem.unreadable;
            if (!problem.keptAside.empty()) keptAside.push_back(problem.keptAside);
        }
        if (!state.WorkDir.empty()) {
            unfinished = std::make_unique<download::UnfinishedJobs>(
                fileSystem, storage::JoinPath(fileSystem, state.WorkDir, "unfinished.json"));
            const download::StateFileProblem problem = unfinished->open();
            unreadable = unreadable || problem.unreadable;
            if (!problem.keptAside.empty()) keptAside.push_back(problem.keptAside);
        }
        if (!unreadable) return;
        std::string text = "下载记录无法完整读取,已开始新的记录。";
        for (const std::string& aside : keptAside) text += "\n原文件已另存为 " + aside;
        // Told once the window is on the screen: a box over a window not yet shown has nothing to
        // sit on and would hold up the start.
        QTimer::singleShot(0, &window, [this, text] {
            messageBox.inform(&window, text, download::MessageIcon::Warning, false, {});
        });
    }

    // "打开下载目录": the current download folder, created first, in the file manager.
    void openDownloadFolder() {
        std::string folder = state.DownloadDir.get();
        if (folder.empty()) {
            messageBox.inform(&window, "下载目录尚未确定，请在目录加载完成后再试。",
                              download::MessageIcon::Warning, false, {});
            return;
        }
        const std::string shown = folder;
        if (!storage::CreateDirectoryTree(folder, fileSystem)) {
            messageBox.inform(&window, "无法创建下载目录：" + shown + "\n请用“设置下载目录”选择另一个目录。",
                              download::MessageIcon::Error, false, {});
            return;
        }
        if (!openFolder(shown)) {
            messageBox.inform(&window, "无法打开下载目录：" + shown, download::MessageIcon::Error, false, {});
        }
    }

    ~Parts() {
        onWindowDestroyed();
        loaderThread.reset();
        downloads.reset();
    }
};

Application::Setup Application::setupFromCommandLine(int argc, const char* const* argv) {
    native::SystemInfo system;
    Setup setup;
    setup.programDirectory = system.programDirectory();
    setup.configFolders = ConfigFoldersFromEnvironment(setup.programDirectory);
    setup.supply = ApplyDeploymentOptions(
        ReadDeploymentFile(LocateConfigFile(setup.configFolders, "deployment.ini")), argc, argv);
    return setup;
}

// Screen readers see the owner-drawn controls through the program's own interfaces, installed
// before the first control exists.
Application::Application(Setup setup)
    : m_parts((QAccessible::installFactory(&ui::CreateAccessibleInterface),
               std::make_unique<Parts>(std::move(setup)))) {
    Parts& parts = *m_parts;
    MainWindowActions actions;
    actions.prepareWorkDir = [&parts] { parts.prepareWorkDir(); };
    actions.startSingleDownload = [&parts](const std::string& entry) {
        if (parts.downloads) {
            parts.downloads->StartSingleDownload(entry);
        }
    };
    actions.startBatchDownload = [&parts] {
        if (parts.downloads) {
            parts.downloads->StartBatchDownload();
        }
    };
    actions.cancelDownload = [&parts] {
        if (parts.downloads) {
            parts.downloads->CancelDownload();
        }
    };
    actions.pauseOrResume = [&parts] {
        if (parts.downloads) {
            parts.downloads->PauseOrResume();
        }
    };
    actions.removeWaiting = [&parts](int row) {
        if (parts.downloads) {
            parts.downloads->RemoveWaiting(row);
        }
    };
    actions.downloadsActive = [&parts] { return parts.downloads && parts.downloads->isRunning(); };
    actions.showHistory = [&parts] { parts.showHistory(); };
    actions.closeRequest = [&parts] { return parts.shutdown.OnCloseRequest(); };
    actions.closeClicked = [&parts] { parts.shutdown.OnCloseClicked(); };
    actions.startLoader = [&parts] { parts.StartLoader(); };
    actions.reloadForModeSwitch = [&parts] {
        if (parts.loaderThread && !parts.shutDown) {
            parts.loaderThread->ReloadForModeSwitch();
        }
    };
    actions.showCategory = [&parts](const std::string& category) {
        if (parts.loaderThread && !parts.shutDown) {
            parts.loaderThread->ShowCategoryAsync(category);
        }
    };
    actions.chooseDownloadFolder = [&parts] { parts.chooser.ChooseDownloadDir(); };
    actions.openDownloadFolder = [&parts] { parts.openDownloadFolder(); };
    actions.destroyed = [&parts] { parts.onWindowDestroyed(); };
    parts.window.setActions(std::move(actions));
}

Application::~Application() {
    m_parts->onWindowDestroyed();
}

void Application::start() {
    m_parts->window.OnMainWindowCreated();
    m_parts->window.show();
}

int Application::run() {
    // A request from outside to end the program (a logout, `kill`) is a close request of the
    // window: it asks first when a download runs, like Alt+F4.
    const std::unique_ptr<QObject> requests = WatchTerminationRequests([this](int) { window().close(); });
    start();
    QApplication::exec();
    return 0;
}

AppState& Application::state() {
    return m_parts->state;
}

MainWindow& Application::window() {
    return m_parts->window;
}

const std::string& Application::programDirectory() const {
    return m_parts->programDirectory;
}

bool Application::loading() const {
    return m_parts->loaderThread && m_parts->loaderThread->busy();
}

void Application::waitForLoader() {
    if (m_parts->loaderThread) {
        m_parts->loaderThread->waitIdle();
    }
}

}  // namespace ovelin::app
