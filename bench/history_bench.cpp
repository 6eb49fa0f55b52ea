// Opening the download history at start: reading and parsing a history of 10,000 downloads
// (target: at most 100 ms), and adding one record.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/history_fixture.h"
#include "download/download_history.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using ovelin::download::ChecksumResult;
using ovelin::download::DownloadHistory;
using ovelin::download::HistoryRecord;
using ovelin::download::JobOutcome;

// The file is written once; each iteration makes a new history on it and opens it, so every timing
// covers reading and parsing all records. Touching the records' data keeps the result in use.
void BM_OpenHistory(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    const std::string path = dir.file("history.jsonl");
    ovelin::bench::WriteHistory(path, static_cast<int>(state.range(0)));
    ovelin::platform::LinuxFileSystem fs;
    for (auto _ : state) {
        DownloadHistory history(fs, path);
        if (history.open()) state.SkipWithError("the history could not be read");
        benchmark::DoNotOptimize(history.records().data());
    }
    // Counts each record of each iteration, so the report also shows records parsed per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenHistory)->Arg(10000)->Unit(benchmark::kMillisecond);

// Appends the same record every iteration, so the file grows with each one and the timing covers
// appending to a history that keeps getting longer.
void BM_AppendRecord(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    ovelin::platform::LinuxFileSystem fs;
    DownloadHistory history(fs, dir.file("history.jsonl"));
    history.open();
    const HistoryRecord record{"Ubuntu 24.04",         "http://h/u.iso",       "/d/u.iso",           1ULL,
                               ChecksumResult::Passed, "2026-12-13T07:05:09Z", JobOutcome::Finished, ""};
    for (auto _ : state) benchmark::DoNotOptimize(history.append(record));
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
