// From catalogue bytes in memory to the first category handed to the view, and the fill of one
// category alone: a catalogue of 10,000 entries, 1,000 of them in each category, with built-in
// icons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "catalogue/catalogue_loader.h"
#include "platform/text_codec.h"

namespace {

namespace fs = std::filesystem;
using namespace ovelin::catalogue;

// Hands out the catalogue bytes already in memory, as a finished fetch would.
class MemoryHttp : public ovelin::platform::HttpClient {
  public:
    explicit MemoryHttp(std::string bytes) : m_bytes(std::move(bytes)) {}
    void fetchAll(const std::vector<ovelin::platform::HttpRequest>& requests, const Done& done,
                  std::stop_token) override {
        for (std::size_t i = 0; i < requests.size(); ++i)
            done(i, {true, ovelin::platform::HttpFailure::None, 200, m_bytes, {}, {}});
    }

  private:
    std::string m_bytes;
};

class CountingView : public CatalogueView {
  public:
    void setPanelGeometry(PanelGeometry) override {}
    void setPanelState(PanelState s) override { last = s; }
    void showCataloguePage() override {}
    void setCategories(const std::vector<std::string>&) override {}
    void showTiles(const std::vector<EntryTile>& t) override { shown = t.size(); }
    void showRows(const std::vector<EntryRow>& r) override { shown = r.size(); }
    std::size_t shown = 0;
    PanelState last = PanelState::Loading;
};

// The section-name list is read through a 32,767-byte buffer, so 10,000 entries can only all be
// listed with short names: here each entry is named by one Chinese character, in a GBK
// catalogue (two bytes a name), the catalogue's native encoding.
std::string makeCatalogue() {
    const auto gbk = [](std::u16string_view text) { return ovelin::platform::Utf16ToText(text); };
    std::string text = "[Config]\r\nstate=1\r\n[Type]\r\n";
    for (int c = 0; c < 10; ++c) text += std::to_string(c) + "=" + gbk(u"分类") + std::to_string(c) + "\r\n";
    for (int i = 0; i < 10000; ++i) {
        const std::u16string name(1, static_cast<char16_t>(0x4E00 + i));
        // Appended piece by piece: a literal in front of a temporary string would be inserted
        // before it, moving the whole string for nothing.
        text += '[';
        text += gbk(name) + "]\r\nType=" + gbk(u"分类") + std::to_string(i % 10) +
                "\r\nSoftUrl=http://127.0.0.1/f" + std::to_string(i) + ".iso\r\nx64SoftUrl=\r\nFile=f" +
                std::to_string(i) + ".iso\r\nIcon=" + (i % 3 == 0 ? "10" : "XP") +
                "\r\nTime=2024-05-01\r\nBit=4.5GB\r\n" + "describe=" + gbk(u"第一行说明") +
                "\r\ndescribe1=" + gbk(u"第二行") + "\r\n";
    }
    return text;
}

void runLoad(benchmark::State& state, int mode) {
    const fs::path work =
        fs::temp_directory_path() / ("ovelin-catalogue-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(work);
    MemoryHttp http(makeCatalogue());
    CountingView view;
    IniFile ini;
    CatalogueLoader loader(
        work, http, [] {}, [] { return std::string("http://127.0.0.1/Softv2.html"); },
        [mode] { return mode; }, view, ini);
    for (auto _ : state) {
        const LoadResult result = loader.LoadCatalogue();
        if (view.shown != 1000 || result.state != PanelState::Hidden) {
            state.SkipWithError(("wrong fill: " + std::to_string(view.shown)).c_str());
            break;
        }
    }
    fs::remove_all(work);
}

void BM_LoadToFirstCategoryTiles(benchmark::State& state) {
    runLoad(state, 1);
}
void BM_LoadToFirstCategoryRows(benchmark::State& state) {
    runLoad(state, 2);
}
BENCHMARK(BM_LoadToFirstCategoryTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadToFirstCategoryRows)->Unit(benchmark::kMillisecond);

// The per-category part alone, on a catalogue already loaded: what a click on a category costs
// (every section's category compared, the 1,000 entries of one read into tiles or rows).
void runFill(benchmark::State& state, int mode) {
    const fs::path work =
        fs::temp_directory_path() / ("ovelin-catalogue-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(work);
    MemoryHttp http(makeCatalogue());
    CountingView view;
    IniFile ini;
    CatalogueLoader loader(
        work, http, [] {}, [] { return std::string("http://127.0.0.1/Softv2.html"); },
        [mode] { return mode; }, view, ini);
    const LoadResult loaded = loader.LoadCatalogue();
    const std::string category = loaded.categories.size() > 3 ? loaded.categories[3] : std::string();
    for (auto _ : state) {
        const CategoryFill fill = loader.FillCategory(category);
        if (fill.tiles.size() + fill.rows.size() != 1000) {
            state.SkipWithError(
                ("wrong fill: " + std::to_string(fill.tiles.size() + fill.rows.size())).c_str());
            break;
        }
    }
    fs::remove_all(work);
}

void BM_FillCategoryTiles(benchmark::State& state) {
    runFill(state, 1);
}
void BM_FillCategoryRows(benchmark::State& state) {
    runFill(state, 2);
}
BENCHMARK(BM_FillCategoryTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCategoryRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
