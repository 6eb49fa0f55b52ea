// Opening the page "未完成" of "下载记录" with 10,000 remembered unfinished downloads (target: at
// most 100 ms): the unfinished list read and parsed, the page built with every job as a row (two
// records of one target merged, each entry looked up in a catalogue of 2,000 entries), shown and
// painted once; the rows on the screen read their partials and control files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/message_box.h"
#include "app/unfinished_page.h"
#include "download/unfinished_jobs.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using ovelin::download::UnfinishedJob;
using ovelin::download::UnfinishedJobs;

// `count` jobs in 50 folders (every tenth folder gone), every hundredth target twice; the first
// 200 jobs have a partial on disk.
void writeJobs(ovelin::testing::TempDir& dir, const std::string& path, int count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "{\"version\":1,\"jobs\":[\n";
    for (int i = 0; i < count; ++i) {
        const int target = i % 100 == 99 ? i - 1 : i;
        const std::string folder = dir.file("downloads/f" + std::to_string(target % 50));
        const std::string file = folder + "/entry" + std::to_string(target) + ".iso";
        if (i < 200 && target % 50 % 10 != 0) {
            std::filesystem::create_directories(folder);
            std::ofstream(file + ".part", std::ios::binary) << std::string(4096, 'x');
        }
        out << (i == 0 ? "" : ",\n") << "{\"entry\":\"Entry " << target
            << "\",\"address\":\"http://127.0.0.1/e" << target << ".iso\",\"target\":\"" << file
            << "\",\"partial\":\"" << file << ".part\",\"md5\":\"\",\"reason\":\"interrupted\",\"folder\":\""
            << folder << "\"}";
    }
    out << "\n]}\n";
}

void BM_OpenUnfinishedPage(benchmark::State& state) {
    ovelin::testing::TempDir dir;
    const std::string path = dir.file("unfinished.json");
    const int count = static_cast<int>(state.range(0));
    writeJobs(dir, path, count);
    ovelin::platform::LinuxFileSystem fs;
    ovelin::app::QtMessageBox messages;
    std::unordered_set<std::string> catalogue;
    for (int i = 0; i < 2000; ++i) catalogue.insert("Entry " + std::to_string(i * 3));
    for (auto _ : state) {
        UnfinishedJobs jobs(fs, path);
        if (jobs.open()) state.SkipWithError("the list could not be read");
        ovelin::app::UnfinishedPage::Setup setup;
        setup.catalogueEntries = [&catalogue] { return catalogue; };
        setup.queueState = [](const std::string&) { return QString(); };
        ovelin::app::UnfinishedPage page(jobs, fs, messages, setup);
        page.resize(760, 420);
        page.show();
        const QPixmap shown = page.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        if (page.rowCount() != count - count / 100) state.SkipWithError("duplicates were not merged");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenUnfinishedPage)->Arg(10000)->Unit(benchmark::kMillisecond);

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
