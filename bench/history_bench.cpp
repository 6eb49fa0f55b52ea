// Opening the download history at start: reading and parsing a history of 10,000 downloads
// (target: at most 100 ms), and adding one record.
#include <benchmark/benchmark.h>

#include <string>

#include "download/download_history.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using ovelin::download::ChecksumResult;
using ovelin::download::DownloadHistory;
using ovelin::download::HistoryRecord;
using ovelin::download::JobOutcome;

// A history of `count` downloads with names, addresses and causes of a realistic length.
void writeHistory(const std::string& path, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Windows 11 专业版 23H2 x64 第" + std::to_string(i) + "版";
        HistoryRecord record{
            name,
            "https://mirrors.example.org/images/windows/win11_23h2_x64_" + std::to_string(i) + ".iso",
            "/home/user/下载/OSDownload/win11_23h2_x64_" + std::to_string(i) + ".iso",
            5368709120ULL + static_cast<unsigned>(i),
            i % 3 == 0 ? ChecksumResult::Passed : ChecksumResult::NotChecked,
            "2026-12-13T07:05:09Z",
            i % 10 == 0 ? JobOutcome::Failed : JobOutcome::Finished,
            i % 10 == 0 ? name + " 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定" : ""};
        text += DownloadHistory::toLine(record);
    }
    ovelin::platform::LinuxFileSystem().writeFile(path, text);
}

void BM_OpenHistory(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    const std::string path = dir.file("history.jsonl");
    writeHistory(path, static_cast<int>(state.range(0)));
    ovelin::platform::LinuxFileSystem fs;
    for (auto _ : state) {
        DownloadHistory history(fs, path);
        if (history.open()) state.SkipWithError("the history could not be read");
        benchmark::DoNotOptimize(history.records().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenHistory)->Arg(10000)->Unit(benchmark::kMillisecond);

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
