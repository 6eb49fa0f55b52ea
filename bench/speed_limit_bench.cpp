// A 16 MiB download from the local test server through the engine's aria2 runner, under a 2 MiB/s
// limit given at the start, and under the same limit lifted (set to 0 through aria2's control
// interface) once half the file is there. Wall time per download; run with
// --benchmark_repetitions=3 for the median of three (the default here).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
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
// control interface, so the runner uses the JSON-RPC stopper). Seconds, or a negative on failure.
double download(bool liftHalfway) {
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
    runner.start("aria2c",
                 ovelin::download::BuildAria2Arguments(*ovelin::download::ResolveAria2Output(target, fs),
                                                       server().url("big.bin"), options),
                 dir.path(), {}, [&](const ovelin::download::JobResult& result) {
                     finished = true;
                     status = result.exitStatus;
                 });
    bool lifted = false;
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (liftHalfway && !lifted && fs.fileSize(target).value_or(0) >= kSize / 2) {
            // aria2 preallocates nothing below 100 MiB: the size is what has arrived.
            lifted = runner.changeSpeedLimit(0);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool whole = fs.fileSize(target).value_or(0) == kSize;
    return status == 0 && whole && (!liftHalfway || lifted) ? seconds : -1;
}

void run(benchmark::State& state, bool liftHalfway) {
    for (auto _ : state) {
        const double seconds = download(liftHalfway);
        if (seconds < 0) {
            state.SkipWithError("the download failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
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
