// A 1 GiB download over loopback through the program's download engine (DownloadController driving
// the real DownloadQueue, Aria2ProcessRunner and ProgressMonitor on a shown window, under a
// QApplication on the offscreen platform) against plain `aria2c` with the same arguments on the same
// server, alternated in one run. Reports both throughputs, their ratio (target >= 0.97) and the CPU
// time of the window thread while the engine's download runs (target <= 1 % of one core).
//
// A second benchmark downloads the same file through the engine with a catalogue SHA-256, against
// the engine without a checksum followed by `sha256sum` of the file (target: at most 1.1 times its
// time), and reports the window thread's CPU while the checksum is checked (target <= 1 %).
//
// A third benchmark measures the fixed cost around aria2: a 1 MiB download through the engine
// against aria2c alone, many alternating rounds, the median of the engine's extra time per round;
// once as the benchmark's engine runs (no size check) and once as the program runs it, with the
// size check (a ranged request) before aria2 starts.
//
// The file is served by the project's test server from a temporary folder that needs about 2.1 GiB
// free (the served file and one download at a time); OVELIN_BENCH_DIR chooses where that folder is
// made (default /var/tmp). Everything is deleted at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/download_controller.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "download/aria2_command.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/linux_volumes.h"
#include "tests/support/coreutils_digest.h"
#include "tests/support/test_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ovelin::app::DownloadController;
using ovelin::app::DownloadSetup;

constexpr std::uint64_t kBodyBytes = 1ULL << 30;
constexpr std::uint64_t kSpaceNeeded = 2 * kBodyBytes + (128ULL << 20);
constexpr char kEntry[] = "Bench";
constexpr char kSummedEntry[] = "BenchSum";
constexpr char kFile[] = "body.bin";
constexpr std::uint64_t kSmallBytes = 1ULL << 20;
constexpr char kSmallEntry[] = "BenchSmall";
constexpr char kSmallFile[] = "small.bin";

// One served file and the catalogue entry that downloads it.
struct Served {
    const char* entry;
    const char* file;
    std::uint64_t bytes;
};
constexpr Served kBody{kEntry, kFile, kBodyBytes};
constexpr Served kSummed{kSummedEntry, kFile, kBodyBytes};
constexpr Served kSmall{kSmallEntry, kSmallFile, kSmallBytes};

double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The folders of one benchmark run and the test server that serves the file.
struct Setup {
    std::string base;      // everything below is deleted at the end
    std::string work;      // "dir.dll" and "KwuAria2c.exe"
    std::string download;  // the download folder
    std::string served;    // the server's root
    std::unique_ptr<ovelin::testing::TestServer> server;

    std::string url(const Served& file = kBody) const { return server->url(file.file); }
    std::string target(const Served& file = kBody) const { return download + "/" + file.file; }

    bool start(std::string& error) {
        const char* chosen = std::getenv("OVELIN_BENCH_DIR");
        const std::string parent = chosen != nullptr && *chosen != '\0' ? chosen : "/var/tmp";
        struct statvfs info {};
        if (::statvfs(parent.c_str(), &info) != 0 ||
            static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize < kSpaceNeeded) {
            error = parent + " lacks the 2.1 GiB this benchmark needs (set OVELIN_BENCH_DIR)";
            return false;
        }
        std::string pattern = parent + "/ovelin-download-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a folder in " + parent;
            return false;
        }
        base = pattern;
        work = base + "/work";
        download = base + "/download";
        served = base + "/served";
        for (const std::string& dir : {work, download, served}) fs::create_directory(dir);

        const QString aria2 = QStandardPaths::findExecutable(QStringLiteral("aria2c"));
        if (aria2.isEmpty()) {
            error = "aria2c is not installed";
            return false;
        }
        fs::copy_file(aria2.toStdString(), work + "/" + std::string(ovelin::download::kAria2FileName));

        try {
            server = std::make_unique<ovelin::testing::TestServer>(
                served,
                std::vector<std::string>{std::string(kFile) + ":1G", std::string(kSmallFile) + ":1M"});
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        sha256 = ovelin::testing::CoreutilsDigest("sha256sum", served + "/" + kFile);
        if (sha256.size() != 64) {
            error = "sha256sum failed";
            return false;
        }
        std::ofstream(work + "/dir.dll")
            << "[" << kEntry << "]\nSoftUrl=" << url() << "\nFile=" << kFile << "\n"
            << "[" << kSummedEntry << "]\nSoftUrl=" << url() << "\nFile=" << kFile << "\nSHA256=" << sha256
            << "\n"
            << "[" << kSmallEntry << "]\nSoftUrl=" << url(kSmall) << "\nFile=" << kSmallFile << "\n";
        return true;
    }

    std::string sha256;  // of the served file

    // Each run starts without a leftover (a kept 1 GiB target would be "continued" at once).
    void clearTarget(const Served& file = kBody) const {
        std::error_code ec;
        fs::remove(target(file), ec);
        fs::remove(target(file) + ".aria2", ec);
    }

    // The download has the served size and the same bytes at its start, middle and end.
    bool targetIsComplete(const Served& file = kBody) const {
        std::error_code ec;
        if (fs::file_size(target(file), ec) != file.bytes || ec) return false;
        std::ifstream a(target(file), std::ios::binary);
        std::ifstream b(served + "/" + file.file, std::ios::binary);
        std::vector<char> x(1 << 16), y(1 << 16);
        for (std::uint64_t offset : {std::uint64_t{0}, file.bytes / 2 + 12345, file.bytes - x.size()}) {
            a.seekg(static_cast<std::streamoff>(offset));
            b.seekg(static_cast<std::streamoff>(offset));
            a.read(x.data(), static_cast<std::streamsize>(x.size()));
            b.read(y.data(), static_cast<std::streamsize>(y.size()));
            if (!a || !b || x != y) return false;
        }
        return true;
    }

    ~Setup() {
        server.reset();
        std::error_code ec;
        if (!base.empty()) fs::remove_all(base, ec);
    }
};

Setup* g_setup = nullptr;

// Ends the wait when the queue shows its closing message.
class ClosingMessageBox : public ovelin::app::MessageBox {
  public:
    void inform(QWidget*, const std::string& text, ovelin::download::MessageIcon, bool,
                std::function<void()> closed) override {
        last = text;
        shown = true;
        if (loop != nullptr) loop->quit();
        if (closed) QTimer::singleShot(0, [closed] { closed(); });
    }
    bool askYesNo(QWidget*, const std::string&) override { return false; }

    QEventLoop* loop = nullptr;
    bool shown = false;
    std::string last;
};

struct EngineRun {
    double seconds = 0;
    double windowCpuSeconds = 0;
    double processCpuSeconds = 0;
    double checkSeconds = 0;           // from the first checksum readout to the end
    double checkWindowCpuSeconds = 0;  // the window thread's CPU meanwhile
    bool ok = false;
};

// One download as the window runs it: from the tile's request to the completion message. With
// `sizeCheck` the engine first asks the server for the file's size, as the program does.
EngineRun runEngine(const Setup& setup, const Served& file = kBody, bool sizeCheck = false) {
    const char* entry = file.entry;
    setup.clearTarget(file);
    ovelin::platform::LinuxSystemInfo system;
    ovelin::platform::LinuxFileSystem fileSystem;
    ovelin::platform::LinuxVolumes volumes;
    ovelin::platform::LinuxProcessTable processes;
    ovelin::catalogue::IniFile ini;
    ovelin::download::JobQueue jobs;
    ClosingMessageBox boxes;
    // The program's own window, on a process-wide state of its own.
    ovelin::app::AppState state;
    ovelin::app::MainWindow window(state, std::string());
    window.show();
    DownloadController controller(window,
                                  DownloadSetup{setup.work, [&setup] { return setup.download; }, system,
                                                fileSystem, volumes, processes, ini, jobs},
                                  boxes, sizeCheck ? std::make_shared<ovelin::platform::CurlFileSizeProbe>() : nullptr);
    QEventLoop loop;
    boxes.loop = &loop;
    // The window may be the active one: then the outcome is a notice in it, not a box.
    QObject::connect(&controller, &DownloadController::downloadRequestEnded,
                     [&boxes](ovelin::download::RequestOutcome, const std::string& text) {
                         boxes.last = text;
                         boxes.shown = true;
                         if (boxes.loop != nullptr) boxes.loop->quit();
                     });
    QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);  // a stuck run ends too
    QCoreApplication::processEvents();  // the window is shown before the clock starts

    EngineRun run;
    // The checksum phase begins with its first readout in the output box.
    auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    std::optional<std::chrono::steady_clock::time_point> checkStart;
    double checkCpuStart = 0;
    QObject::connect(box, &QPlainTextEdit::textChanged, [&] {
        if (!checkStart && box->toPlainText().contains(QStringLiteral("[Checksum:#"))) {
            checkStart = std::chrono::steady_clock::now();
            checkCpuStart = threadCpuSeconds();
        }
    });
    const double cpuStart = threadCpuSeconds();
    const double processStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    controller.StartSingleDownload(entry);
    if (!boxes.shown) loop.exec();
    const auto end = std::chrono::steady_clock::now();
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.windowCpuSeconds = threadCpuSeconds() - cpuStart;
    run.processCpuSeconds = processCpuSeconds() - processStart;
    if (checkStart) {
        run.checkSeconds = std::chrono::duration<double>(end - *checkStart).count();
        run.checkWindowCpuSeconds = threadCpuSeconds() - checkCpuStart;
    }
    run.ok = boxes.last == std::string(entry) + " 下载完成！" && setup.targetIsComplete(file);
    if (!run.ok) std::fprintf(stderr, "engine run failed: %s\n", boxes.last.c_str());
    return run;
}

// The same download by `aria2c` alone, with the engine's arguments, output to /dev/null.
std::optional<double> runPlainAria2(const Setup& setup, const Served& file = kBody) {
    setup.clearTarget(file);
    ovelin::platform::LinuxFileSystem fileSystem;
    const std::vector<std::string> args = ovelin::download::BuildAria2Arguments(
        *ovelin::download::ResolveAria2Output(setup.target(file), fileSystem), setup.url(file));
    std::vector<char*> argv;
    std::string program = "aria2c";
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "aria2c", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !setup.targetIsComplete(file)) return std::nullopt;
    return seconds;
}

struct Totals {
    double engineSeconds = 0;
    double plainSeconds = 0;
    double windowCpuSeconds = 0;
    double processCpuSeconds = 0;
    std::int64_t rounds = 0;
    std::vector<double> roundRatios;  // aria2c alone's time / the engine's time, per round
    std::vector<double> roundExtras;  // the engine's time - aria2c alone's time, per round
    double bestEngine = 1e300;
    double bestPlain = 1e300;

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
    }
    double medianRatio() const { return median(roundRatios); }
    double medianExtra() const { return median(roundExtras); }
};
Totals g_totals;

// Each round downloads the file once through the engine and once with aria2c alone; the order
// flips every round so that neither always meets a freshly written page cache.
void BM_EngineAgainstPlainAria2(benchmark::State& state) {
    const Setup& setup = *g_setup;
    Totals totals;
    for (auto _ : state) {
        const bool engineFirst = totals.rounds % 2 == 0;
        std::optional<double> plain;
        EngineRun engine;
        if (!engineFirst) plain = runPlainAria2(setup);
        engine = runEngine(setup);
        if (engineFirst) plain = runPlainAria2(setup);
        setup.clearTarget();
        if (!engine.ok || !plain) {
            state.SkipWithError(engine.ok ? "aria2c alone failed" : "the engine's download failed");
            return;
        }
        totals.engineSeconds += engine.seconds;
        totals.plainSeconds += *plain;
        totals.windowCpuSeconds += engine.windowCpuSeconds;
        totals.processCpuSeconds += engine.processCpuSeconds;
        ++totals.rounds;
        totals.roundRatios.push_back(*plain / engine.seconds);
        totals.roundExtras.push_back(engine.seconds - *plain);
        totals.bestEngine = std::min(totals.bestEngine, engine.seconds);
        totals.bestPlain = std::min(totals.bestPlain, *plain);
        state.SetIterationTime(engine.seconds + *plain);
    }
    const double mib = static_cast<double>(kBodyBytes) * static_cast<double>(totals.rounds) / 1048576.0;
    state.counters["engine_MiBps"] = mib / totals.engineSeconds;
    state.counters["aria2c_MiBps"] = mib / totals.plainSeconds;
    state.counters["ratio"] = totals.plainSeconds / totals.engineSeconds;
    state.counters["median_round_ratio"] = totals.medianRatio();
    state.counters["median_round_extra_s"] = totals.medianExtra();
    state.counters["best_time_ratio"] = totals.bestPlain / totals.bestEngine;
    state.counters["window_cpu_pct"] = 100.0 * totals.windowCpuSeconds / totals.engineSeconds;
    state.counters["process_cpu_pct"] = 100.0 * totals.processCpuSeconds / totals.engineSeconds;
    g_totals = totals;
}

BENCHMARK(BM_EngineAgainstPlainAria2)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(8);

// Each round: the engine with the catalogue's SHA-256, and the engine without one followed by
// sha256sum of the file; the order flips every round.
void BM_ChecksumInTheEngineAgainstSha256sumAfterIt(benchmark::State& state) {
    const Setup& setup = *g_setup;
    double summed = 0;
    double separate = 0;
    double checkSeconds = 0;
    double checkCpu = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        std::optional<double> apart;
        EngineRun withSum;
        const auto runApart = [&]() -> std::optional<double> {
            const EngineRun plain = runEngine(setup, kBody);
            if (!plain.ok) return std::nullopt;
            const auto start = std::chrono::steady_clock::now();
            const bool same = ovelin::testing::CoreutilsDigest("sha256sum", setup.target()) == setup.sha256;
            const double hashing =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return same ? std::optional<double>(plain.seconds + hashing) : std::nullopt;
        };
        if (rounds % 2 == 1) apart = runApart();
        withSum = runEngine(setup, kSummed);
        if (rounds % 2 == 0) apart = runApart();
        setup.clearTarget();
        if (!withSum.ok || !apart || withSum.checkSeconds <= 0) {
            state.SkipWithError("a download or its check failed");
            return;
        }
        summed += withSum.seconds;
        separate += *apart;
        checkSeconds += withSum.checkSeconds;
        checkCpu += withSum.checkWindowCpuSeconds;
        ++rounds;
        state.SetIterationTime(withSum.seconds + *apart);
    }
    state.counters["time_ratio"] = summed / separate;  // target <= 1.1
    state.counters["with_sha256_s"] = summed / static_cast<double>(rounds);
    state.counters["without_plus_sha256sum_s"] = separate / static_cast<double>(rounds);
    state.counters["check_s"] = checkSeconds / static_cast<double>(rounds);
    state.counters["check_window_cpu_pct"] = 100.0 * checkCpu / checkSeconds;  // target <= 1
}

BENCHMARK(BM_ChecksumInTheEngineAgainstSha256sumAfterIt)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(2);

// The fixed cost around aria2: each round downloads 1 MiB once through the engine and once with
// aria2c alone, the order flipping every round; what the engine adds is its time minus aria2c's,
// and the median of many rounds stands against the load of a busy machine. Argument 1: with the
// program's size check before aria2 starts.
void BM_FixedCostAroundAria2(benchmark::State& state) {
    const Setup& setup = *g_setup;
    const bool sizeCheck = state.range(0) != 0;
    std::vector<double> extras, engines, plains;
    for (auto _ : state) {
        const bool engineFirst = engines.size() % 2 == 0;
        std::optional<double> plain;
        if (!engineFirst) plain = runPlainAria2(setup, kSmall);
        const EngineRun engine = runEngine(setup, kSmall, sizeCheck);
        if (engineFirst) plain = runPlainAria2(setup, kSmall);
        setup.clearTarget(kSmall);
        if (!engine.ok || !plain) {
            state.SkipWithError(engine.ok ? "aria2c alone failed" : "the engine's download failed");
            return;
        }
        engines.push_back(engine.seconds);
        plains.push_back(*plain);
        extras.push_back(engine.seconds - *plain);
        state.SetIterationTime(engine.seconds + *plain);
    }
    state.counters["engine_median_ms"] = 1000 * Totals::median(engines);
    state.counters["aria2c_median_ms"] = 1000 * Totals::median(plains);
    state.counters["median_extra_ms"] = 1000 * Totals::median(extras);
}

BENCHMARK(BM_FixedCostAroundAria2)
    ->ArgName("size_check")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    std::string error;
    if (!setup.start(error)) {
        std::fprintf(stderr, "download_bench: %s\n", error.c_str());
        return 1;
    }
    g_setup = &setup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_totals.rounds > 0) {
        const double mib = static_cast<double>(kBodyBytes) * static_cast<double>(g_totals.rounds) / 1048576.0;
        std::printf(
            "%lld rounds of 1 GiB: engine %.1f MiB/s, aria2c alone %.1f MiB/s, ratio %.3f (target >= 0.97)\n"
            "median ratio of a round %.3f, ratio of the best times %.3f, the engine's median extra time "
            "in a round %+.3f s\n"
            "window thread CPU while the engine downloads: %.3f %% of one core (target <= 1 %%); "
            "whole program without aria2: %.3f %%\n",
            static_cast<long long>(g_totals.rounds), mib / g_totals.engineSeconds,
            mib / g_totals.plainSeconds, g_totals.plainSeconds / g_totals.engineSeconds,
            g_totals.medianRatio(), g_totals.bestPlain / g_totals.bestEngine, g_totals.medianExtra(),
            100.0 * g_totals.windowCpuSeconds / g_totals.engineSeconds,
            100.0 * g_totals.processCpuSeconds / g_totals.engineSeconds);
    }
    return 0;
}
