// A category of 60 entries whose remote icons each answer after a delay (the test server's
// delay_ms standing for a far server's latency), loaded from a cold icon cache: the time from the
// start of the load to the tiles on screen, and to the last icon shown. The catalogue itself is
// served without delay, so the first figure is what follows its arrival.
//
// Also the peak memory that an icon address answering 4 GiB adds (an endless chunked answer and a
// declared one): fetches are cut at 4 MiB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "catalogue/catalogue_loader.h"
#include "platform/curl/curl_http_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using namespace ovelin::catalogue;
using Clock = std::chrono::steady_clock;

class TimingView : public CatalogueView {
  public:
    void setPanelGeometry(PanelGeometry) override {}
    void setPanelState(PanelState) override {}
    void showCataloguePage() override {}
    void setCategories(const std::vector<std::string>&) override {}
    void showTiles(const std::vector<EntryTile>& t) override {
        if (!t.empty()) tilesShown = Clock::now();
    }
    void showRows(const std::vector<EntryRow>&) override {}
    void showTileIcon(std::size_t, const std::string&) override {
        lastIcon = Clock::now();
        ++icons;
    }
    Clock::time_point tilesShown, lastIcon;
    int icons = 0;
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_SixtyRemoteIcons(benchmark::State& state) {
    const int latency = static_cast<int>(state.range(0));
    ovelin::testing::TestServer server;
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=A\n";
    for (int i = 0; i < 60; ++i) {
        const std::string name = "e" + std::to_string(i);
        writeFile(fs::path(server.root()) / (name + ".png"), "picture " + name);
        catalogue += "[" + name + "]\nType=A\nSoftUrl=u\nICONUrl=" +
                     server.url(name + ".png?delay_ms=" + std::to_string(latency)) + "\n";
    }
    writeFile(fs::path(server.root()) / "Soft.html", catalogue);
    ovelin::testing::TempDir work;
    ovelin::platform::CurlHttpClient http;
    TimingView view;
    IniFile ini;
    CatalogueLoader loader(
        work.path(), http, [] {}, [&] { return server.url("Soft.html"); }, [] { return 1; }, view, ini);
    double tiles = 0, all = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 60; ++i) fs::remove(fs::path(work.path()) / ("e" + std::to_string(i) + ".ico"));
        view.icons = 0;
        state.ResumeTiming();
        const auto start = Clock::now();
        loader.LoadCatalogue();
        if (view.icons != 60) {
            state.SkipWithError("not every icon arrived");
            break;
        }
        tiles += std::chrono::duration<double>(view.tilesShown - start).count();
        all += std::chrono::duration<double>(view.lastIcon - start).count();
    }
    state.counters["tiles_s"] = benchmark::Counter(tiles, benchmark::Counter::kAvgIterations);
    state.counters["all_icons_s"] = benchmark::Counter(all, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SixtyRemoteIcons)
    ->Arg(150)
    ->Arg(300)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Run first thing (the peak only grows): the baseline is a load with a built-in icon.
void BM_IconAnswering4GiB(benchmark::State& state) {
    ovelin::testing::TestServer server;
    ovelin::testing::TempDir work;
    ovelin::platform::CurlHttpClient http;
    TimingView view;
    IniFile ini;
    const std::string path = state.range(0) == 0 ? "__endless" : "__zeros?bytes=4G";
    CatalogueLoader loader(
        work.path(), http, [] {}, [&] { return server.url("Soft.html"); }, [] { return 1; }, view, ini);
    writeFile(fs::path(server.root()) / "Soft.html",
              "[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nIcon=10\n");
    loader.LoadCatalogue();
    const long baseline = peakKiB();
    writeFile(fs::path(server.root()) / "Soft.html",
              "[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=u\nICONUrl=" + server.url(path) + "\n");
    for (auto _ : state) loader.LoadCatalogue();
    state.counters["peak_above_baseline_MiB"] = static_cast<double>(peakKiB() - baseline) / 1024.0;
}
BENCHMARK(BM_IconAnswering4GiB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
