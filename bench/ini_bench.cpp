// Reading every key of a 10,000-entry catalogue through ReadIniValue (a file parsed once into
// an index) against a reader that re-reads and re-scans the file at every lookup, and the same
// entries read whole into catalogue entries.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/ini_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 10000;
const std::vector<std::string> kKeys = {"Type", "SoftUrl",   "x64SoftUrl", "x86SoftUrl", "NT5SoftUrl",
                                        "File", "parameter", "Icon",       "Time",       "describe"};

std::string entryName(int i) {
    return "软件条目 " + std::to_string(i);
}

// A catalogue written once per process into a temporary folder, removed at exit.
struct Fixture {
    Fixture() {
        dir = fs::temp_directory_path() / ("ovelin-ini-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::string text = "[Config]\r\nstate=1\r\n[Type]\r\n1=系统\r\n2=工具\r\n";
        for (int i = 0; i < kEntries; ++i) {
            text += "[" + entryName(i) + "]\r\n";
            for (const std::string& k : kKeys) {
                text += k + " = value of " + k + " for entry " + std::to_string(i) + " 说明\r\n";
            }
        }
        file = (dir / "dir.dll").string();
        std::ofstream(file, std::ios::binary) << text;
        // Past the file-time tick, so that the index is trusted from the first lookup on.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::string file;
};

const std::string& cataloguePath() {
    static const Fixture fixture;
    return fixture.file;
}

void BM_ReadIniValueEveryKey(benchmark::State& state) {
    const std::string& file = cataloguePath();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) names.push_back(entryName(i));
    ovelin::catalogue::IniFile ini;
    ini.ReadIniValue(file, names[0], "Type");  // the one parse
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& n : names) {
            for (const std::string& k : kKeys) bytes += ini.ReadIniValue(file, n, k).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntries * static_cast<int64_t>(kKeys.size()));
}
BENCHMARK(BM_ReadIniValueEveryKey)->Unit(benchmark::kMillisecond);

// The same entries read whole, as the download queue and the loader read them: the file and the
// section looked up once per entry, every key of the section in one pass (items: the keys read).
void BM_ReadCatalogueEntryEveryEntry(benchmark::State& state) {
    const std::string& file = cataloguePath();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) names.push_back(entryName(i));
    ovelin::catalogue::IniFile ini;
    if (ovelin::catalogue::ReadCatalogueEntry(ini, file, names[7]).file != "value of File for entry 7 说明") {
        state.SkipWithError("the entry was not read");
        return;
    }
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& n : names) {
            const ovelin::catalogue::CatalogueEntry entry =
                ovelin::catalogue::ReadCatalogueEntry(ini, file, n);
            bytes += entry.category.size() + entry.file.size() + entry.describe.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kEntries * static_cast<int64_t>(kKeys.size()));
}
BENCHMARK(BM_ReadCatalogueEntryEveryEntry)->Unit(benchmark::kMillisecond);

// Parsing the whole catalogue once (what a changed file costs).
void BM_ParseCatalogue(benchmark::State& state) {
    std::ifstream in(cataloguePath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) benchmark::DoNotOptimize(ovelin::catalogue::IniDocument::parse(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);

// The baseline: every lookup reads the file and scans it for the section and then the key,
// stopping at the first match, as a reader without an index does.
std::string naiveLookup(const std::string& file, const std::string& section, const std::string& key) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    };
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (inSection) return {};
            const std::size_t close = line.find(']');
            inSection =
                same(trim(line.substr(1, close == std::string_view::npos ? close : close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && same(trim(line.substr(0, eq)), key)) {
            return std::string(trim(line.substr(eq + 1)));
        }
    }
    return {};
}

// On a subset (every 500th entry, all keys): compare items per second with the indexed reader.
void BM_NaiveReparseEveryLookup(benchmark::State& state) {
    const std::string& file = cataloguePath();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; i += 500) names.push_back(entryName(i));
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& n : names) {
            for (const std::string& k : kKeys) bytes += naiveLookup(file, n, k).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size() * kKeys.size()));
}
BENCHMARK(BM_NaiveReparseEveryLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
