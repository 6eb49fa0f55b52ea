// The window with a catalogue of 300,000 entries, read from a local file by the real loader:
// how long from the start of the load until the first category is on screen (and how much of
// that is reading the catalogue), the largest resident size beside the file's size, and one
// keystroke of a search (a word matching one entry, and a word matching every entry). Run with
// --benchmark_filter=OneCategory or =HundredCategories for the two shapes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/qt_catalogue_view.h"
#include "catalogue/catalogue_helpers.h"
#include "catalogue/catalogue_loader.h"
#include "catalogue/ini_document.h"

namespace {

namespace fs = std::filesystem;
using namespace ovelin;

// No entry asks for a remote picture; any request fails at once.
class NoHttp : public platform::HttpClient {
  public:
    void fetchAll(const std::vector<platform::HttpRequest>& requests, const Done& done,
                  std::stop_token) override {
        for (std::size_t i = 0; i < requests.size(); ++i) done(i, {});
    }
};

fs::path writeCatalogue(const fs::path& dir, int entries, int categories) {
    const fs::path file = dir / "catalogue.ini";
    std::ofstream out(file, std::ios::binary);
    out << "[Config]\r\nstate=1\r\n[Type]\r\n";
    for (int c = 0; c < categories; ++c) out << c + 1 << "=分类" << c << "\r\n";
    for (int i = 0; i < entries; ++i) {
        out << "[软件" << i << "]\r\nType=分类" << i % categories << "\r\nSoftUrl=http://127.0.0.1/f" << i
            << ".iso\r\nFile=f" << i << ".iso\r\nIcon=" << (i % 3 ? "10" : "XP")
            << "\r\nTime=2024-05-01\r\nBit=" << (i % 100) << ".5GB\r\ndescribe=第一行说明 Windows 版本 " << i
            << "\r\ndescribe1=第二行\r\n";
    }
    return file;
}

long maxResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void settle(catalogue::CatalogueLoader& loader) {
    // The loader's calls are carried out on this (the window) thread.
    while (loader.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

void runWindow(benchmark::State& state, int categories) {
    constexpr int kEntries = 300000;
    const fs::path work =
        fs::temp_directory_path() / ("ovelin-window-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(work / "cache");
    const fs::path file = writeCatalogue(work, kEntries, categories);
    const double fileKiB = static_cast<double>(fs::file_size(file)) / 1024;

    app::AppState appState;
    app::MainWindow window(appState, "/nonexistent/config.ini");
    app::QtCatalogueView view(window, appState.Grid);
    window.OnMainWindowCreated();
    window.show();
    NoHttp http;
    catalogue::IniFile ini;
    catalogue::CatalogueLoader loader(
        work / "cache", http, [] {}, [&] { return file.string(); }, [] { return 1; }, view, ini);
    double readMs = 0;
    double shownMs = 0;
    double oneMatchMs = 0;
    double allMatchMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Reading alone: the bytes parsed and indexed, as the load does before it shows anything.
        {
            std::string bytes = *catalogue::readWholeFile(file);
            const auto doc =
                std::make_shared<const catalogue::IniDocument>(catalogue::IniDocument::parseTaking(bytes));
            const catalogue::CatalogueIndex index(doc);
            benchmark::DoNotOptimize(index.entriesOf("分类0").size());
        }
        readMs = static_cast<double>(clock.restart());
        loader.StartLoad();
        // Until the first category's tiles are on screen (the loader goes on folding the entries'
        // search texts after that).
        while (appState.Grid.tileCount() != kEntries / categories && loader.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        shownMs = static_cast<double>(clock.elapsed());
        settle(loader);
        clock.restart();
        if (appState.Grid.tileCount() != kEntries / categories) {
            state.SkipWithError("wrong first category");
            break;
        }
        loader.SearchAsync("软件123456");
        settle(loader);
        oneMatchMs = static_cast<double>(clock.restart());
        loader.SearchAsync("说明");
        settle(loader);
        allMatchMs = static_cast<double>(clock.restart());
    }
    state.counters["read_ms"] = readMs;
    state.counters["load_to_first_category_ms"] = shownMs;
    state.counters["keystroke_one_match_ms"] = oneMatchMs;
    state.counters["keystroke_all_match_ms"] = allMatchMs;
    state.counters["file_KiB"] = fileKiB;
    state.counters["max_rss_KiB"] = static_cast<double>(maxResidentKiB());
    state.counters["rss_per_file"] = static_cast<double>(maxResidentKiB()) / fileKiB;
    loader.Stop();
    fs::remove_all(work);
}

void BM_Window300kHundredCategories(benchmark::State& state) {
    runWindow(state, 100);
}
void BM_Window300kOneCategory(benchmark::State& state) {
    runWindow(state, 1);
}
BENCHMARK(BM_Window300kHundredCategories)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Window300kOneCategory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
