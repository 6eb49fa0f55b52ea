// Painting cost of the icon grid: a screenful of 608 x 60 tiles out of a 1,000-tile category.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <memory>
#include <string>

#include "ui/icon_grid.h"

namespace {

// Draws a 64 x 64 transparent image with a filled blue circle and returns it encoded as PNG bytes,
// so every tile gets the same encoded icon.
std::string iconBytes() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(40, 120, 220));
    painter.drawEllipse(4, 4, 56, 56);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A 608 x 490 host whose list fills it and is bound to the grid; showing it and processing events
// first means the benchmarks paint a widget that is already on screen.
struct GridWindow {
    GridWindow() {
        host.resize(608, 490);
        list = new QListWidget(&host);
        list->setGeometry(0, 0, 608, 490);
        grid.Bind(&host, list);
        host.show();
        QApplication::processEvents();
    }
    // Replaces all tiles with `count` new ones sharing one icon; the last argument is 3 for every
    // third tile (0, 3, 6, ...) and 4 for the rest. The closing repaint paints at once, so a fill
    // also pays for the first screenful.
    void fill(int count) {
        grid.ClearTiles();
        const std::string icon = iconBytes();
        for (int i = 0; i < count; ++i) {
            grid.AddTile(icon, "Windows 10 22H2 " + std::to_string(i), "大小: 5.8 GB\r\n更新日期: 2024-05-01",
                         i % 3 == 0 ? 3 : 4);
        }
        list->viewport()->repaint();
    }
    QWidget host;
    QListWidget* list = nullptr;
    ovelin::ui::IconGrid grid;
};

// Scrolling: every frame shows a different screenful of tiles.
void BM_ScrollScreenful(benchmark::State& state) {
    GridWindow window;
    window.fill(1000);
    QScrollBar* bar = window.list->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Moves nine steps a frame and wraps past the bar's maximum: with a maximum of 100,
        // position 99 becomes 108 % 101 = 7. With a maximum of 0 every frame stays at 0.
        position = (position + 9) % (bar->maximum() + 1);
        bar->setValue(position);
        window.list->viewport()->repaint();
    }
    // kIsRate divides the iteration count by the elapsed time, so the counter reads as frames a
    // second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollScreenful)->Unit(benchmark::kMillisecond);

// Redrawing the same screenful (every tile already decoded).
void BM_RepaintScreenful(benchmark::State& state) {
    GridWindow window;
    window.fill(1000);
    for (auto _ : state) {
        window.list->viewport()->repaint();
    }
}
BENCHMARK(BM_RepaintScreenful)->Unit(benchmark::kMillisecond);

// Showing a new 1,000-tile category: clearing, adding and the first screenful.
void BM_FillAndFirstPaint(benchmark::State& state) {
    GridWindow window;
    for (auto _ : state) {
        window.fill(1000);
    }
}
BENCHMARK(BM_FillAndFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, so the benchmark runs without a display unless the caller
    // chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
