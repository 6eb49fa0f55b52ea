#include "cli/terminal_download.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_helpers.h"
#include "catalogue/catalogue_loader.h"
#include "catalogue/ini_file.h"
#include "cli/silent_view.h"
#include "download/aria2_command.h"
#include "download/aria2_options.h"
#include "download/aria2_summary.h"
#include "download/download_history.h"
#include "download/download_queue.h"
#include "download/progress_monitor.h"
#include "download/time_left.h"
#include "download/unfinished_jobs.h"
#include "native_platform.h"  // runtime/linux or runtime/win, chosen by the build
#include "runtime/aria2_process_runner.h"
#include "runtime/data_folder.h"
#include "runtime/process_launcher.h"
#include "runtime/progress_ticker.h"
#include "runtime/qt_checksum_verifier.h"
#include "runtime/qt_retry_timer.h"
#include "runtime/qt_size_query.h"
#include "runtime/termination_watch.h"
#include "runtime/work_dir.h"
#include "storage/download_folder.h"
#include "storage/download_location.h"
#include "storage/path_utils.h"
#include "storage/settings_proxy_source.h"
#include "storage/user_settings.h"

namespace ovelin::cli {
namespace {

// How long the command waits for the desktop's opener to say whether it could open a file.
constexpr qint64 kOpenerWaitMs = 10000;

// The window's side of a download, on a terminal: messages are printed, progress goes to
// standard error (one line updated in place on a terminal, one line per readout otherwise).
class TerminalReporter : public download::DownloadReporter {
  public:
    TerminalReporter(const runtime::OwnAria2& aria2, const download::ChecksumVerifier& verifier,
                     download::ProgressMonitor& monitor, bool runAfterDownload, bool runUnchecked)
        : m_monitor(monitor),
          m_runAfter(runAfterDownload),
          m_runUnchecked(runUnchecked),
          m_ticker(nullptr, aria2, verifier, monitor, [this] { tick(); }) {}

    void setQueue(const download::DownloadQueue* queue) { m_queue = queue; }
    int failures() const { return m_failures; }
    // A downloaded file that could not be started or opened.
    void startFailed(const std::string& path, const std::string& cause) {
        endProgressLine();
        std::cerr << "ovelin-store: 无法运行下载的文件 " << path << ": " << cause << std::endl;
        ++m_failures;
    }

    void requestStarted(const std::string&) override {}
    void requestStopped() override {}
    void jobStarted(const std::string& entryName) override { m_entry = entryName; }
    void showMessage(const std::string& text, download::MessageIcon icon, bool,
                     std::function<void()> closed) override {
        print(text, icon);
        // A message box returns when the user closes it; here it is closed at once, from the
        // event loop, as a box would be.
        QTimer::singleShot(0, [this, closed = std::move(closed)] {
            if (closed) closed();
            quitWhenDone();
        });
    }
    // The queue goes on after a job that failed while others wait: its message is printed at once,
    // and the summary follows at the end as a message.
    void jobFailedOnTheWay(const std::string&, const std::string& text) override {
        print(text, download::MessageIcon::Warning);
    }
    void print(const std::string& text, download::MessageIcon icon) {
        endProgressLine();
        // Copied without the CR of each CRLF rather than edited in place: one pass, no overlapping
        // moves inside the string.
        std::string shown;
        shown.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            shown += text[i];
        }
        (icon == download::MessageIcon::Information ? std::cout : std::cerr) << shown << std::endl;
        if (icon != download::MessageIcon::Information) ++m_failures;
    }
    bool runAfterDownload() const override { return m_runAfter; }
    // Nobody is asked here: a file with doubts runs only with --run-unchecked; otherwise the
    // command says why it did not start it and fails.
    void confirmRun(const std::string&, const std::string& reason, std::function<void(bool)> answer) override {
        if (!m_runUnchecked) {
            endProgressLine();
            std::cerr << "ovelin-store: 未运行下载的文件: " << reason << " (--run-unchecked 仍然运行)" << std::endl;
            ++m_failures;
        }
        answer(m_runUnchecked);
    }
    void progressStarted() override {
        m_chunk.clear();
        m_labels = {};
        m_lastLine.clear();
        m_ticker.start();
    }
    void showOutputChunk(const std::string& chunk) override { m_chunk = chunk; }
    // A job begun afresh or tried again after a wait: one line of its own on standard error.
    void jobNotice(const std::string& text) override {
        endProgressLine();
        std::cerr << m_entry << "  " << text << std::endl;
    }
    void progressStopped() override {
        m_ticker.stop();
        endProgressLine();
    }
    // The command line offers no pause; a paused job would stop and resume its progress line.
    void jobPaused() override { progressStopped(); }
    void jobResumed() override { progressStarted(); }

    void quitWhenDone() {
        if (m_queue != nullptr && !m_queue->isRunning()) QCoreApplication::quit();
    }

  private:
    void tick() {
        m_ticker.read(m_chunk, m_labels);
        if (m_labels.total.empty() && m_labels.done.empty()) return;
        const std::string line = m_entry + "  " + m_labels.phase + "  " + m_labels.done + " / " +
                                 m_labels.total + "  " + m_labels.speed + "  " + m_labels.percent +
                                 timeLeftPart(m_monitor.timeLeftSeconds());
        if (line == m_lastLine) return;
        m_lastLine = line;
        if (m_tty) {
            std::cerr << "\r\033[K" << line << std::flush;
            m_lineOpen = true;
        } else {
            std::cerr << line << std::endl;
        }
    }
    static std::string timeLeftPart(std::optional<long long> seconds) {
        const std::string line = download::TimeLeft::line(seconds);
        return line.empty() ? line : "  " + line;
    }
    void endProgressLine() {
        if (m_lineOpen) std::cerr << std::endl;
        m_lineOpen = false;
    }

    const download::DownloadQueue* m_queue = nullptr;
    download::ProgressMonitor& m_monitor;
    bool m_runAfter;
    bool m_runUnchecked;
    bool m_tty = isatty(STDERR_FILENO) != 0;
    bool m_lineOpen = false;
    runtime::ProgressTicker m_ticker;
    std::string m_entry;
    std::string m_chunk;
    std::string m_lastLine;
    download::ProgressLabels m_labels;
    int m_failures = 0;
};

// Lets the command end once the queue has nothing left to do: the queue may finish right after
// a job ends (a batch with an earlier failure shows no closing message). After a request to end
// the command (Ctrl+C, SIGTERM), the job that aria2 ended is not handed on: the command ends with
// aria2's partial and control file kept, and no further job starts.
class EndingRunner : public download::JobRunner {
  public:
    EndingRunner(download::JobRunner& inner, TerminalReporter& reporter)
        : m_inner(inner), m_reporter(reporter) {}
    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, ChunkSink sink, FinishedHandler finished) override {
        m_running = true;
        // Where aria2 writes: its folder and -o name (empty when aria2 names the file itself).
        m_directory = workingDirectory;
        m_name.clear();
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "-o") m_name = arguments[i + 1];
        }
        m_inner.start(executable, arguments, workingDirectory, std::move(sink),
                      [this, finished = std::move(finished)](const download::JobResult& result) {
                          m_running = false;
                          if (m_endStatus != 0) {
                              sayWhereThePartialIs(result.output);
                              QCoreApplication::exit(m_endStatus);
                              return;
                          }
                          finished(result);
                          m_reporter.quitWhenDone();
                      });
    }
    void stop() override { m_inner.stop(); }

    // Ends the command with `status` once aria2 has ended and saved its state. The progress line
    // is closed first, so that what follows (the terminal's "^C" included) starts a line of its own.
    void endCommand(int status) {
        m_endStatus = status;
        m_reporter.progressStopped();
        if (m_running) {
            m_inner.stop();
        } else {
            QCoreApplication::exit(status);
        }
    }

  private:
    void sayWhereThePartialIs(const std::string& output) const {
        const std::string partial =
            m_name.empty() ? download::SummaryPath(output, m_directory, runtime::native::kSeparator)
                                 .value_or(std::string())
                           : m_directory + m_name;
        std::error_code error;
        if (partial.empty() || !std::filesystem::exists(partial + ".aria2", error)) {
            std::cerr << "ovelin-store: 已取消下载" << std::endl;
            return;
        }
        std::cerr << "ovelin-store: 已取消下载; the partial download stays in " << partial
                  << " (with its .aria2 control file); the same command continues it" << std::endl;
    }

    download::JobRunner& m_inner;
    TerminalReporter& m_reporter;
    bool m_running = false;
    int m_endStatus = 0;
    std::string m_directory;
    std::string m_name;
};

bool isEntrySection(const std::vector<std::string>& sections, const std::string& name) {
    if (!catalogue::IsEntrySectionName(name)) return false;
    for (const std::string& section : sections) {
        if (catalogue::equalsIgnoringCase(section, name)) return true;
    }
    return false;
}

}  // namespace

int RunDownloadCommand(const DownloadCommand& command, const platform::SystemInfo& system) {
    runtime::native::FileSystem fileSystem;
    runtime::native::Volumes volumes = runtime::native::MakeVolumes();
    runtime::native::HttpClient http;
    runtime::native::SettingsStore settings = runtime::native::MakeSettingsStore(system);
    storage::SettingsTable settingsTable(settings, [](const storage::SettingNote& note) {
        std::cerr << "ovelin-store: the stored value " << note.name << " is " << note.why
                  << "; the default is used\n";
    });
    storage::UserSettings userSettings(settingsTable);
    platform::SystemProxy systemProxy;
    storage::SettingsProxySource proxySource(userSettings, systemProxy);
    proxySource.overrideChoice(command.proxy);
    http.setProxySource(&proxySource);
    storage::DownloadFolder downloadDir;
    storage::DownloadLocation location(volumes, fileSystem, settingsTable);
    SilentView view;

    // The private work folder for the catalogue copy; the aria2 copy follows once the names are
    // known to be good.
    std::string workDir = runtime::PrepareWorkDir(system, fileSystem, "");
    if (!workDir.empty() && workDir.back() == fileSystem.separator()) workDir.pop_back();
    catalogue::IniFile ini;
    download::JobQueue jobs;
    // The download folder is settled only after the names have been checked (settling it may
    // store it), and the command shows no pictures, so none is fetched or cached.
    catalogue::CatalogueLoader loader(
        workDir, http, {}, [&] { return command.catalogueSource; }, [] { return 1; }, view, ini);
    if (!LoadForCommand(loader)) return 2;
    std::vector<std::string> sections;
    ini.SectionNames(loader.copyPath().string(), sections);
    // Continued jobs whose entries are gone fail one by one in the queue, with a message each.
    for (const std::string& name : command.names) {
        if (!isEntrySection(sections, name)) {
            std::cerr << "ovelin-store: no entry named \"" << name << "\" in the catalogue\n";
            return 2;
        }
    }
    if (command.dirOverride) {
        downloadDir.set(fileSystem.qualify(*command.dirOverride));
    } else {
        location.ResolveDownloadDir(downloadDir);
    }
    // As at every start of the window: a fresh aria2 copy in the work folder.
    runtime::PrepareWorkDir(system, fileSystem, runtime::native::DefaultAria2Source());

    runtime::Aria2ProcessRunner aria2;
    runtime::QtChecksumVerifier verifier;
    download::ProgressMonitor monitor;
    TerminalReporter reporter(aria2, verifier, monitor, command.runAfterDownload, command.runUnchecked);
    runtime::ProcessLauncher launcher([&reporter](const std::string& path, const std::string& cause) {
        reporter.startFailed(path, cause);
    });
    EndingRunner runner(aria2, reporter);
    runtime::QtRetryTimer retryTimer;
    download::DownloadEnvironment environment{
        loader.copyPath().string(),
        workDir + fileSystem.separator() + std::string(download::kAria2FileName),
        [&] { return downloadDir.get(); },
        system,
        fileSystem,
        volumes,
        launcher,
        ini,
        jobs,
        workDir,  // the targets' locks, shared with the windows
        &retryTimer,
        download::DefaultRetryWaits(),
        [&](const std::string& url) {
            return download::Aria2OptionsFor(userSettings, proxySource, url, command.speedLimit);
        }};
    // The same records as the window's: the history in the data folder, the unfinished jobs in the
    // work folder.
    download::UnfinishedJobs unfinished(fileSystem,
                                        storage::JoinPath(fileSystem, workDir, "unfinished.json"));
    download::DownloadHistory history(
        fileSystem,
        runtime::HistoryFilePath(runtime::native::DefaultDataFolder(), runtime::native::kSeparator));
    const auto tell = [](const std::string& path, const download::StateFileProblem& problem) {
        if (!problem) return;
        std::cerr << "ovelin-store: " << path << " could not be read completely";
        if (!problem.keptAside.empty()) std::cerr << "; it was kept as " << problem.keptAside;
        std::cerr << "\n";
    };
    tell(unfinished.path(), unfinished.open());
    if (!history.path().empty()) tell(history.path(), history.open());
    auto sizeProbe = std::make_shared<runtime::native::FileSizeProbe>();
    sizeProbe->setProxySource(&proxySource);
    runtime::QtSizeQuery sizeQuery(sizeProbe);
    download::DownloadQueue queue(
        std::move(environment), runner, verifier, reporter, monitor, &sizeQuery,
        download::DownloadMemory{history.path().empty() ? nullptr : &history, &unfinished});
    reporter.setQueue(&queue);

    // Ctrl+C and SIGTERM end the command the way the window's close does: aria2 (in a process
    // group of its own, so the terminal's Ctrl+C does not reach it) is asked to stop and given the
    // time to save its control file, so the same command run again continues the partial. Exit
    // status as for a process ended by that signal (130, 143).
    const std::unique_ptr<QObject> requests = runtime::WatchTerminationRequests([&runner](int signalNumber) {
        runner.endCommand(128 + (signalNumber > 0 ? signalNumber : SIGTERM));
    });

    std::size_t expected = command.names.size();
    if (command.resume) {
        expected = queue.ResumeUnfinished();
        if (expected == 0) {
            std::cout << "没有未完成的下载" << std::endl;
            return 0;
        }
    } else if (command.names.size() == 1) {
        queue.StartSingleDownload(command.names.front());
    } else {
        queue.StartBatchDownload(command.names);
        // A batch leaves entries without an address out without a word, as the window does;
        // here each one is named, since the exit code alone would not say which.
        std::size_t next = 0;
        for (const std::string& name : command.names) {
            if (next < queue.jobs().size() && queue.jobs()[next].entryName == name) {
                ++next;
            } else {
                std::cerr << "ovelin-store: \"" << name << "\" has no download address; skipped\n";
            }
        }
    }
    // A request refused at once (no address) has shown its message and never started.
    if (queue.isRunning()) {
        if (const int ended = QCoreApplication::exec(); ended != 0) return ended;
    }
    QCoreApplication::processEvents();
    // A file handed to the desktop's opener has started once the opener has ended well; one that
    // keeps running (it may run the application itself) is taken as started.
    QElapsedTimer opening;
    opening.start();
    while (launcher.pendingOpens() > 0 && opening.elapsed() < kOpenerWaitMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    // Entries without an address are skipped silently by a batch: they did not download either.
    const bool everyEntryQueued = queue.jobs().size() == expected;
    return reporter.failures() == 0 && everyEntryQueued ? 0 : 1;
}

}  // namespace ovelin::cli
