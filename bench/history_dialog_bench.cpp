// Opening "下载记录" with a history of 10,000 downloads as the window shows it (target: at most
// 100 ms): the history file read and parsed, the dialog built with every record as a row, shown and
// painted once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <string>

#include "app/history_dialog.h"
#include "app/message_box.h"
#include "download/download_history.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using ovelin::download::ChecksumResult;
using ovelin::download::DownloadHistory;
using ovelin::download::HistoryRecord;
using ovelin::download::JobOutcome;

void writeHistory(const std::string& path, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Windows 11 专业版 23H2 x64 第" + std::to_string(i) + "版";
        const HistoryRecord record{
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

void BM_OpenHistoryDialog(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    const std::string path = dir.file("history.jsonl");
    const int count = static_cast<int>(state.range(0));
    writeHistory(path, count);
    ovelin::platform::LinuxFileSystem fs;
    ovelin::app::QtMessageBox messages;
    for (auto _ : state) {
        DownloadHistory history(fs, path);
        if (history.open()) state.SkipWithError("the history could not be read");
        ovelin::app::HistoryDialog dialog(history, fs, messages, {});
        dialog.show();
        // One paint of the whole dialog, as the screen gets it.
        const QPixmap shown = dialog.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        if (dialog.table()->model()->rowCount() != count) state.SkipWithError("not every record is listed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenHistoryDialog)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
