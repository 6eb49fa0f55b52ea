// What the window thread does for the download page while one job downloads and 50 entries wait:
//
//   BM_ProgressTick   one 500 ms tick: aria2's newest readout parsed into the page's labels, plus
//                     the queue's position text and waiting list (read again on every tick by a
//                     page that does not keep them);
//   BM_QueueChanged   one queueChanged(): the position text, the 50 waiting entries, and for each
//                     of them whether its file is already downloaded, against a history of 10,000
//                     records.
//
// The share of one core is the CPU time per iteration times two ticks a second (ProgressTick) plus
// the time per change times one change a second (QueueChanged: far more often than jobs start, end
// or are added); the target for both together is at most 1 % (10 ms a second). aria2 is not run:
// the job stays in its download phase.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ini_file.h"
#include "download/download_history.h"
#include "download/download_queue.h"
#include "download/progress_monitor.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_system_info.h"
#include "platform/linux/linux_volumes.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_runner.h"
#include "tests/support/scripted_verifier.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace ovelin;

// One job downloading, 50 waiting, 10,000 records in the history (some of them for the waiting
// entries, whose files are there).
struct RunningQueue {
    RunningQueue() {
        std::ofstream catalogue(m_dir.file("dir.dll"));
        catalogue << "[Config]\nstate=1\n";
        for (int i = 0; i <= 50; ++i) {
            catalogue << "[条目 " << i << "]\nSoftUrl=http://127.0.0.1:9/f" << i << ".iso\nFile=f" << i
                      << ".iso\n";
        }
        catalogue.close();
        m_downloads = m_dir.file("Downloads");
        std::filesystem::create_directories(m_downloads);
        history = std::make_unique<download::DownloadHistory>(m_fs, m_dir.file("history.jsonl"));
        history->open();
        for (int i = 0; i < 10000; ++i) {
            const int entry = i % 200;  // entries 51 and above are not in this catalogue
            download::HistoryRecord record;
            record.entryName = "条目 " + std::to_string(entry);
            record.address = "http://127.0.0.1:9/f" + std::to_string(entry) + ".iso";
            record.filePath = m_downloads + "/f" + std::to_string(entry) + ".iso";
            record.size = 5;
            record.time = download::UtcTimestamp(std::chrono::system_clock::now());
            record.outcome = i % 3 == 0 ? download::JobOutcome::Failed : download::JobOutcome::Finished;
            history->append(record);
        }
        for (int i = 1; i <= 50; i += 2) {
            std::ofstream(m_downloads + "/f" + std::to_string(i) + ".iso") << "12345";
        }
        queue = std::make_unique<download::DownloadQueue>(
            download::DownloadEnvironment{m_dir.file("dir.dll"), "/unused/aria2c",
                                          [this] { return m_downloads; }, m_system, m_fs, m_volumes,
                                          m_launcher, m_ini, m_jobs},
            m_runner, m_verifier, m_reporter, m_monitor, nullptr,
            download::DownloadMemory{history.get(), nullptr});
        queue->StartSingleDownload("条目 0");
        std::vector<std::string> waiting;
        for (int i = 1; i <= 50; ++i) waiting.push_back("条目 " + std::to_string(i));
        queue->StartBatchDownload(waiting);
    }

    ovelin::testing::TempDir m_dir;
    std::string m_downloads;
    platform::LinuxFileSystem m_fs;
    platform::LinuxSystemInfo m_system;
    platform::LinuxVolumes m_volumes;
    // What the queue starts and shows; aria2 keeps running, its end never comes.
    std::vector<std::string> m_log;
    ovelin::testing::RecordingLauncher m_launcher{m_log};
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    ovelin::testing::ScriptedRunner m_runner{m_log, m_fs};
    ovelin::testing::ScriptedVerifier m_verifier{m_log};
    ovelin::testing::RecordingReporter m_reporter{m_log};
    download::ProgressMonitor m_monitor;
    std::unique_ptr<download::DownloadHistory> history;
    std::unique_ptr<download::DownloadQueue> queue;
};

// A readout as aria2 prints it twice a second during a download, with a log line before it.
const std::string kChunk =
    "\n12/13 08:40:01 [NOTICE] Downloading 1 item(s)\n"
    "[#2089b0 400MiB/4.2GiB(9%) CN:16 DL:11MiB ETA:5m47s]";

void BM_ProgressTick(benchmark::State& state) {
    RunningQueue running;
    if (running.queue->waitingEntries().size() != 50) {
        state.SkipWithError("the queue does not hold 50 waiting entries");
        return;
    }
    download::ProgressLabels labels;
    for (auto _ : state) {
        labels = {};
        benchmark::DoNotOptimize(running.m_monitor.onProgressTimer(true, kChunk, labels));
        benchmark::DoNotOptimize(running.queue->positionText());
        benchmark::DoNotOptimize(running.queue->waitingEntries());
    }
}
BENCHMARK(BM_ProgressTick)->Unit(benchmark::kMicrosecond);

void BM_QueueChanged(benchmark::State& state) {
    RunningQueue running;
    std::size_t downloaded = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(running.queue->positionText());
        downloaded = 0;
        for (const std::string& entry : running.queue->waitingEntries()) {
            downloaded += running.queue->isDownloaded(entry) ? 1 : 0;
        }
        benchmark::DoNotOptimize(downloaded);
    }
    if (downloaded != 25) state.SkipWithError("expected 25 of the waiting entries to be downloaded");
}
BENCHMARK(BM_QueueChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
