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
#include "bench/history_fixture.h"
#include "download/download_history.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using ovelin::download::DownloadHistory;

void BM_OpenHistoryDialog(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    const std::string path = dir.file("history.jsonl");
    const int count = static_cast<int>(state.range(0));
    ovelin::bench::WriteHistory(path, count);
    ovelin::platform::LinuxFileSystem fs;
    ovelin::app::QtMessageBox messages;
    for (auto _ : state) {
        DownloadHistory history(fs, path);
        if (history.open()) state.SkipWithError("the history could not be read");
        ovelin::app::HistoryDialog dialog(history, fs, messages);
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
