// A 16 MiB download from the local test server through the engine's aria2 runner, under a 2 MiB/s
// limit given at the start, and under the same limit lifted (set to 0 through aria2's control
// interface) once half the file is there. Wall time per download; run with
// --benchmark_repetitions=3 for the median of three (the default here).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "download/aria2_command.h"
#include "platform/linux/linux_file_system.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/rpc_aria2_stopper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace {

constexpr std::int64_t kLimit = 2 * 1024 * 1024;
constexpr std::uint64_t kSize = 16 * 1024 * 1024;

ovelin::testing::TestServer& server() {
    static ovelin::testing::TestServer served({}, {"big.bin:16M"});
    return served;
}

// One download; `liftHalfway`: the limit goes to 0 once half the file is there (through aria2's
// control interface, so the runner uses the JSON-RPC stopper). Seconds until the file is complete,
// or a negative on failure; `processSeconds` gets the time until aria2 has ended (with its control
// interface open aria2 waits to be told to end, and takes its own grace period for that).
double download(bool liftHalfway, double* processSeconds) {
    ovelin::testing::TempDir dir;
    ovelin::platform::LinuxFileSystem fs;
    const std::string target = dir.file("big.bin");
    std::unique_ptr<ovelin::runtime::Aria2Stopper> stopper;
    if (liftHalfway) stopper = std::make_unique<ovelin::runtime::RpcAria2Stopper>();
    ovelin::runtime::Aria2ProcessRunner runner(nullptr, QStringLiteral("stdbuf"),
                                               ovelin::runtime::Aria2ProcessRunner::kStopWaitMs,
                                               std::move(stopper));
    ovelin::download::Aria2Options options;
    options.speedLimit = kLimit;
    bool finished = false;
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    runner.start(QStandardPaths::findExecutable(QStringLiteral("aria2c")).toStdString(),
                 ovelin::download::BuildAria2Arguments(*ovelin::download::ResolveAria2Output(target, fs),
                                                       server().url("big.bin"), options),
                 dir.path(), {}, [&](const ovelin::download::JobResult& result) {
                     finished = true;
                     status = result.exitStatus;
                     if (status != 0) std::fprintf(stderr, "aria2: %s\n", result.output.c_str());
                 });
    bool lifted = false;
    std::optional<std::chrono::steady_clock::time_point> complete;
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // aria2 preallocates nothing below 100 MiB: the size is what has arrived.
        const std::uint64_t arrived = fs.fileSize(target).value_or(0);
        if (liftHalfway && !lifted && arrived >= kSize / 2) lifted = runner.changeSpeedLimit(0);
        // Complete: every byte there and aria2's control file gone.
        if (!complete && arrived == kSize && !fs.exists(target + ".aria2"))
            complete = std::chrono::steady_clock::now();
    }
    const auto end = std::chrono::steady_clock::now();
    if (processSeconds != nullptr) *processSeconds = std::chrono::duration<double>(end - start).count();
    const double seconds = std::chrono::duration<double>(complete.value_or(end) - start).count();
    const bool whole = fs.fileSize(target).value_or(0) == kSize;
    return status == 0 && whole && (!liftHalfway || lifted) ? seconds : -1;
}

void run(benchmark::State& state, bool liftHalfway) {
    double processSeconds = 0;
    for (auto _ : state) {
        const double seconds = download(liftHalfway, &processSeconds);
        if (seconds < 0) {
            state.SkipWithError("the download failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["aria2_ended_s"] = processSeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Download16MiBUnder2MiBs(benchmark::State& state) {
    run(state, false);
}
void BM_Download16MiBLimitLiftedHalfway(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_Download16MiBUnder2MiBs)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_Download16MiBLimitLiftedHalfway)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
