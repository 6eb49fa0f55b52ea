#include "app/application.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unordered_set>

#include "app/app_state.h"
#include "app/catalogue_page.h"
#include "app/desktop_notifier.h"
#include "app/download_controller.h"
#include "app/download_folder_controller.h"
#include "app/download_page.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/qt_catalogue_view.h"
#include "app/qt_folder_chooser_ui.h"
#include "app/queue_indicators.h"
#include "app/records_controller.h"
#include "app/settings_dialog.h"
#include "app/shutdown_controller.h"
#include "app/taskbar_progress.h"
#include "catalogue/catalogue_loader.h"
#include "download/aria2_options.h"
#include "download/download_history.h"
#include "download/unfinished_jobs.h"
#include "native_platform.h"  // runtime/linux or runtime/win, chosen by the build
#include "native_platform.h"  // app/linux or app/win, chosen by the build
#include "runtime/data_folder.h"
#include "runtime/process_launcher.h"
#include "runtime/termination_watch.h"
#include "runtime/work_dir.h"
#include "storage/download_location.h"
#include "storage/folder_chooser.h"
#include "storage/path_utils.h"
#include "storage/settings_proxy_source.h"
#include "storage/user_settings.h"
#include "ui/accessibility/accessible_factory.h"
#include "ui/notice_bar.h"

namespace ovelin::app {

struct Application::Parts {
    explicit Parts(Setup setup)
        : programDirectory(setup.programDirectory.empty() ? system.programDirectory()
                                                          : setup.programDirectory),
          aria2Source(setup.aria2Source.empty() ? runtime::native::DefaultAria2Source() : setup.aria2Source),
          configFolders(setup.configFolders.empty() ? std::vector<std::string>{programDirectory}
                                                    : setup.configFolders),
          volumes(runtime::native::MakeVolumes(setup.mountTable, setup.sysRoot)),
          settings(runtime::native::MakeSettingsStore(system)),
          window(state, runtime::LocateConfigFile(configFolders, "config.ini")),
          view(window, state.Grid),
          folderUi(&window),
          location(volumes, fileSystem, settingsTable),
          chooser(volumes, location, settingsTable, state.DownloadDir, folderUi),
          ownAria2(*this),
          shutdown(&window, window.downloadPage().progressTimer(), ownAria2, messageBox,
                   state.abandonedProcessId, [this] { stopLoader(); }),
          opener(setup.opener),
          folders(chooser, state.DownloadDir, fileSystem, std::move(setup.openFolder),
                  QString::fromStdString(setup.opener), messageBox, &window),
          notifier(&window, QString::fromStdString(setup.notificationBus)),
          taskbar(&window, QString::fromStdString(setup.notificationBus)),
          records(fileSystem,
                  runtime::HistoryFilePath(
                      setup.dataFolder.empty() ? runtime::native::DefaultDataFolder() : setup.dataFolder,
                      runtime::native::kSeparator),
                  messageBox, &window) {
        http.setProxySource(&proxySource);
        sizeProbe->setProxySource(&proxySource);
        state.ProductTitle = runtime::SettleProductTitle(setup.supply.title);
        notifier.setApplicationName(QString::fromStdString(state.ProductTitle));
        supply = std::move(setup.supply);
    }

    runtime::native::SystemInfo system;
    std::string programDirectory;
    std::string aria2Source;
    std::vector<std::string> configFolders;
    runtime::DeploymentSupply supply;
    runtime::native::FileSystem fileSystem;
    runtime::native::Volumes volumes;
    runtime::native::SettingsStore settings;
    // A stored setting that cannot be used reads as its default; said once, on standard error.
    storage::SettingsTable settingsTable{settings, [](const storage::SettingNote& note) {
                                             std::cerr << "ovelin-store: the stored value " << note.name
                                                       << " is " << note.why << "; the default is used\n";
                                         }};
    storage::UserSettings userSettings{settingsTable};
    platform::SystemProxy systemProxy;
    // The catalogue, the icons, the size check and aria2 go the way the proxy setting says.
    storage::SettingsProxySource proxySource{userSettings, systemProxy};
    runtime::native::HttpClient http;
    std::shared_ptr<runtime::native::FileSizeProbe> sizeProbe =
        std::make_shared<runtime::native::FileSizeProbe>();
    runtime::native::ProcessTable processes;
    AppState state;
    MainWindow window;
    QtCatalogueView view;
    QtFolderChooserUi folderUi;
    storage::DownloadLocation location;
    storage::FolderChooser chooser;
    QtMessageBox messageBox;
    // The download runner's aria2, once downloads exist. The close flows ask whenever a request
    // runs, also while it learns the file's size or checks its checksum, and aria2 not running.
    struct DownloadsAria2 : runtime::OwnAria2 {
        explicit DownloadsAria2(Parts& parts) : parts(parts) {}
        bool running() const override {
            // Paused and held jobs are kept in the unfinished list: only a transfer or a check asks.
            return parts.downloads &&
                   (parts.downloads->isTransferring() || parts.downloads->ownAria2().running());
        }
        std::uint32_t end() override {
            if (!parts.downloads) return 0;
            // The queue starts nothing more in a window that closes, and keeps the job paused.
            parts.downloads->HoldForExit();
            return parts.downloads->ownAria2().end();
        }
        void endAgain(std::uint32_t id) override {
            if (parts.downloads) parts.downloads->ownAria2().endAgain(id);
        }
        Parts& parts;
    } ownAria2;
    ShutdownController shutdown;
    std::string opener;
    DownloadFolderController folders;  // "设置下载目录", "打开下载目录"
    DesktopNotifier notifier;
    TaskbarProgress taskbar;  // the download progress on the taskbar or the launcher entry
    // Every ended download, in the data folder; the unfinished ones, in the work folder (read once
    // the work folder is settled); "下载记录".
    RecordsController records;
    // Made once the work folder exists (it holds the catalogue copy and the aria2 copy); it works
    // on the state's job queue.
    std::unique_ptr<DownloadController> downloads;
    // Made once the work folder exists; destroyed first, which joins its thread.
    std::unique_ptr<catalogue::CatalogueLoader> loaderThread;  // the loader thread
    bool shutDown = false;
    bool destroyed = false;
    std::unique_ptr<QObject> terminationWatch;  // see Application::watchTerminationRequests

    void StartLoader() {
        if (shutDown) {
            return;
        }
        if (!loaderThread) {
            loaderThread = std::make_unique<catalogue::CatalogueLoader>(
                state.WorkDir, http, [this] { location.ResolveDownloadDir(state.DownloadDir); },
                [this] {
                    // Settled anew at every load; only the loader reads it.
                    state.CatalogueSource = runtime::SettleCatalogueSource(supply.catalogue, configFolders);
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
        state.WorkDir = runtime::PrepareWorkDir(system, fileSystem, aria2Source);
        records.open(state.WorkDir);
        downloads = std::make_unique<DownloadController>(
            window,
            DownloadSetup{state.WorkDir, [this] { return state.DownloadDir.get(); }, system, fileSystem,
                          volumes, processes, state.Ini, state.JobQueue, opener, records.history(),
                          records.unfinished(), download::DefaultRetryWaits(),
                          [this](const std::string& url) {
                              return download::Aria2OptionsFor(userSettings, proxySource, url);
                          }},
            messageBox, sizeProbe);
        QObject::connect(downloads.get(), &DownloadController::downloadRequestEnded, &window,
                         [this](download::RequestOutcome outcome, const std::string& text) {
                             notifier.requestEnded(outcome, text);
                         });
        // The queue's state beside the download page: the tiles and rows, the tab, the taskbar.
        auto* indicators = new QueueIndicators(
            window, downloads->queue(), [this]() -> std::optional<int> { return downloadPercent(); },
            &taskbar);
        QObject::connect(downloads.get(), &DownloadController::downloadQueueChanged, indicators,
                         &QueueIndicators::refreshAll);
        QObject::connect(&records, &RecordsController::recordsClosed, indicators,
                         &QueueIndicators::refreshAll);
        QObject::connect(&window.cataloguePage(), &CataloguePage::entriesAdded, indicators,
                         &QueueIndicators::scheduleRefresh);
        // Only the running entry's mark follows each progress tick.
        QObject::connect(window.downloadPage().progressTimer(), &QTimer::timeout, indicators,
                         &QueueIndicators::refreshRunning);
        indicators->refreshAll();
        records.setUnfinishedSetup(UnfinishedPage::Setup{
            [this] { return catalogueEntries(); },
            [this](const std::string& entry) {
                const auto state = downloads->queue().jobState(entry);
                return state ? QueueIndicators::stateText(*state, std::nullopt) : QString();
            },
            [this](const std::string& target) { downloads->queue().ResumeUnfinished({target}); }});
        offerUnfinished();
    }

    // The entries of the catalogue copy in the work folder.
    std::unordered_set<std::string> catalogueEntries() {
        std::vector<std::string> names;
        state.Ini.SectionNames(storage::JoinPath(fileSystem, state.WorkDir, "dir.dll"), names);
        return {names.begin(), names.end()};
    }

    // At start: one bar says how many downloads are unfinished and offers their list ("查看") and
    // continuing them all ("继续下载"). Said once, never again this run.
    void offerUnfinished() {
        const download::UnfinishedJobs* unfinished = records.unfinished();
        if (unfinished == nullptr || unfinished->jobs().empty()) return;
        std::unordered_set<std::string_view> targets;  // two records of one target are one download
        QStringList names;
        for (const download::UnfinishedJob& job : unfinished->jobs()) {
            if (!targets.insert(job.targetPath).second) continue;
            if (names.size() < 3) names.append(QString::fromStdString(job.entryName));
        }
        const std::size_t count = targets.size();
        QString text =
            QStringLiteral("有 %1 个未完成的下载：%2").arg(count).arg(names.join(QStringLiteral("、")));
        if (count > 3) text += QStringLiteral(" 等");
        window.noticeBar()->showNotice(text,
                                       {{QStringLiteral("查看"), QStringLiteral("showUnfinishedButton"),
                                         [this] { records.showUnfinished(); }},
                                        {QStringLiteral("继续下载"), QStringLiteral("resumeUnfinishedButton"),
                                         [this] { downloads->ResumeUnfinished(); }}},
                                       0);
    }

    // The running job's percent as the download page shows it, while it shows a download's.
    std::optional<int> downloadPercent() const {
        const download::ProgressLabels figures = window.downloadPage().figures();
        if (figures.percentCaption != "下载进度:") return std::nullopt;
        const QString text = QString::fromStdString(figures.percent).remove(u'%').trimmed();
        bool ok = false;
        const double percent = text.toDouble(&ok);
        if (!ok) return std::nullopt;
        return std::clamp(static_cast<int>(percent), 0, 100);
    }

    ~Parts() {
        onWindowDestroyed();
        loaderThread.reset();
        downloads.reset();
    }
};

Application::Setup Application::setupFromCommandLine(int argc, const char* const* argv) {
    runtime::native::SystemInfo system;
    Setup setup;
    setup.programDirectory = system.programDirectory();
    setup.configFolders = runtime::ConfigFolders(setup.programDirectory, runtime::native::ConfigBases());
    setup.supply = runtime::ApplyDeploymentOptions(
        runtime::ReadDeploymentFile(runtime::LocateConfigFile(setup.configFolders, "deployment.ini")), argc,
        argv);
    return setup;
}

// Screen readers see the owner-drawn controls through the program's own interfaces, installed
// before the first control exists.
Application::Application(Setup setup)
    : m_parts((QAccessible::installFactory(&ui::CreateAccessibleInterface),
               std::make_unique<Parts>(std::move(setup)))) {
    Parts& parts = *m_parts;
    MainWindow& window = parts.window;
    // The window's requests. Downloads exist once the work folder does; until then a request
    // for them does nothing.
    const auto withDownloads = [&parts](auto act) {
        return [&parts, act](auto&&... args) {
            if (parts.downloads) act(*parts.downloads, args...);
        };
    };
    QObject::connect(&window, &MainWindow::workDirNeeded, &window, [&parts] { parts.prepareWorkDir(); });
    QObject::connect(&window, &MainWindow::loadRequested, &window, [&parts] { parts.StartLoader(); });
    QObject::connect(&window, &MainWindow::modeSwitched, &window, [&parts] {
        if (parts.loaderThread && !parts.shutDown) {
            parts.loaderThread->ReloadForModeSwitch();
        }
    });
    QObject::connect(&window, &MainWindow::categoryChosen, &window, [&parts](const std::string& category) {
        if (parts.loaderThread && !parts.shutDown) {
            parts.loaderThread->ShowCategoryAsync(category);
        }
    });
    QObject::connect(&window, &MainWindow::searchRequested, &window, [&parts](const std::string& text) {
        if (parts.loaderThread && !parts.shutDown) {
            parts.loaderThread->SearchAsync(text);
        }
    });
    QObject::connect(&window, &MainWindow::singleDownloadRequested, &window,
                     withDownloads([](DownloadController& downloads, const std::string& entry) {
                         downloads.StartSingleDownload(entry);
                     }));
    QObject::connect(&window, &MainWindow::batchDownloadRequested, &window,
                     withDownloads([](DownloadController& downloads) { downloads.StartBatchDownload(); }));
    QObject::connect(&window, &MainWindow::cancelRequested, &window,
                     withDownloads([](DownloadController& downloads) { downloads.CancelDownload(); }));
    QObject::connect(&window, &MainWindow::pauseOrResumeRequested, &window,
                     withDownloads([](DownloadController& downloads) { downloads.PauseOrResume(); }));
    QObject::connect(&window, &MainWindow::historyRequested, &parts.records, &RecordsController::showRecords);
    // "下载后运行软件" keeps its tick from one start to the next when the settings say so.
    if (const storage::RunAfterDownload run = parts.userSettings.runAfterDownload(); run.remembered) {
        window.runAfterBox()->setChecked(run.ticked);
    }
    QObject::connect(window.runAfterBox(), &QCheckBox::toggled, &window, [&parts](bool ticked) {
        if (parts.userSettings.runAfterDownload().remembered)
            parts.userSettings.setRunAfterDownload({true, ticked});
    });
    // The limit beside the speed on the download page: in force at once, stored for the next start.
    window.downloadPage().setSpeedLimit(parts.userSettings.speedLimit());
    QObject::connect(&window.downloadPage(), &DownloadPage::speedLimitChosen, &window,
                     [&parts](std::int64_t limit) {
                         parts.userSettings.setSpeedLimit(limit);
                         if (parts.downloads) parts.downloads->changeSpeedLimit(limit);
                     });
    QObject::connect(&window, &MainWindow::settingsRequested, &window, [&parts, &window] {
        auto* dialog =
            new SettingsDialog(parts.userSettings, QString::fromStdString(parts.state.DownloadDir.get()),
                               window.runAfterDownload(), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &SettingsDialog::chooseFolderRequested, dialog, [&parts, dialog] {
            parts.folders.chooseDownloadFolder();
            if (parts.downloads) parts.downloads->RefreshDownloadedMarks();
            dialog->setDownloadFolder(QString::fromStdString(parts.state.DownloadDir.get()));
        });
        QObject::connect(dialog, &QDialog::accepted, &window, [&parts, &window, dialog] {
            parts.proxySource.setPassword(dialog->proxyPassword().toStdString());
            window.downloadPage().setSpeedLimit(parts.userSettings.speedLimit());
        });
        dialog->open();
    });
    // The "已下载" marks follow the folder at once: they say what lies in the current one.
    QObject::connect(&window, &MainWindow::chooseFolderRequested, &parts.folders, [&parts] {
        parts.folders.chooseDownloadFolder();
        if (parts.downloads) parts.downloads->RefreshDownloadedMarks();
    });
    QObject::connect(&window, &MainWindow::openFolderRequested, &parts.folders,
                     &DownloadFolderController::openDownloadFolder);
    // What the records dialog asks: files and folders open through the download engine's opener.
    QObject::connect(&parts.records, &RecordsController::openRequested, &window,
                     withDownloads([](DownloadController& downloads, const std::string& path) {
                         downloads.OpenPath(path);
                     }));
    QObject::connect(&parts.records, &RecordsController::downloadAgainRequested, &window,
                     withDownloads([](DownloadController& downloads, const std::string& entry) {
                         downloads.StartSingleDownload(entry);
                     }));
    QObject::connect(
        &parts.records, &RecordsController::recordsClosed, &window,
        withDownloads([](DownloadController& downloads) { downloads.RefreshDownloadedMarks(); }));
    QObject::connect(&window, &MainWindow::closeButtonClicked, &parts.shutdown,
                     &ShutdownController::OnCloseClicked);
    QObject::connect(&window, &MainWindow::closeRequested, &parts.shutdown, [&parts](QCloseEvent* event) {
        if (!parts.shutdown.OnCloseRequest()) event->ignore();
    });
    QObject::connect(&window, &MainWindow::closedForGood, &window, [&parts] { parts.onWindowDestroyed(); });
}

Application::~Application() {
    m_parts->onWindowDestroyed();
}

void Application::start() {
    m_parts->window.OnMainWindowCreated();
    m_parts->window.show();
}

void Application::watchTerminationRequests() {
    // A request from outside to end the program (a logout, `kill`) closes the window without a
    // question: the queue is kept in the unfinished list and aria2 saves its control file.
    Parts& parts = *m_parts;
    parts.terminationWatch =
        runtime::WatchTerminationRequests([&parts](int) { parts.shutdown.OnTerminationRequest(); });
}

int Application::run() {
    watchTerminationRequests();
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
