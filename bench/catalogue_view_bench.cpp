// The window side of showing a category: 1,000 entries handed to the widgets at once, as tiles
// (normal mode) and as check-list rows with their cached icons (multi-task mode), on the window
// thread, and from the loader's thread through the queued hand-over.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/qt_catalogue_view.h"
#include "assets/embedded_assets.h"

namespace {

using ovelin::catalogue::EntryRow;
using ovelin::catalogue::EntryTile;

constexpr int kEntries = 1000;

struct Window {
    ovelin::app::AppState state;
    ovelin::app::MainWindow window{state, "/nonexistent/config.ini"};
    ovelin::app::QtCatalogueView view{window, state.Grid};
    Window() {
        window.OnMainWindowCreated();  // binds the grid and the tree painter
        window.show();
    }
};

std::vector<EntryTile> makeTiles() {
    std::vector<EntryTile> tiles;
    const std::string icon(ovelin::assets::assetBytes("icon_10.png"));
    for (int i = 0; i < kEntries; ++i) {
        tiles.push_back({icon, "条目 " + std::to_string(i), "说明文字\r\n更新日期:2024-01-01  大小:4.5GB",
                         i % 5 ? 4 : 3});
    }
    return tiles;
}

// Every row points at one real Windows icon file, as the icon cache would hold it.
std::vector<EntryRow> makeRows() {
    static const std::string iconFile = [] {
        const std::string path = std::filesystem::temp_directory_path() / "ovelin_view_bench.ico";
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(QString::fromStdString(path), "ICO");
        return path;
    }();
    std::vector<EntryRow> rows;
    for (int i = 0; i < kEntries; ++i) {
        rows.push_back({iconFile, "条目 " + std::to_string(i), "2024-01-01", "4.5GB", "说明文字"});
    }
    return rows;
}

void BM_ShowTilesOnWindowThread(benchmark::State& state) {
    Window w;
    const auto tiles = makeTiles();
    for (auto _ : state) {
        w.view.showTiles(tiles);
        QCoreApplication::processEvents();  // the list lays out and paints what it shows
    }
    state.counters["tiles"] = w.state.Grid.tileCount();
}
BENCHMARK(BM_ShowTilesOnWindowThread)->Unit(benchmark::kMillisecond);

void BM_ShowRowsOnWindowThread(benchmark::State& state) {
    Window w;
    const auto rows = makeRows();
    for (auto _ : state) {
        w.view.showRows(rows);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShowRowsOnWindowThread)->Unit(benchmark::kMillisecond);

// The loader's thread hands the tiles over and waits; the window thread carries the call out.
void BM_ShowTilesFromLoaderThread(benchmark::State& state) {
    Window w;
    const auto tiles = makeTiles();
    for (auto _ : state) {
        std::atomic<bool> done = false;
        std::thread loader([&] {
            w.view.showTiles(tiles);
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        loader.join();
    }
}
BENCHMARK(BM_ShowTilesFromLoaderThread)->Unit(benchmark::kMillisecond);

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
