// Checking a 1 GiB file's checksum the way the program does (OpenSSL EVP, large reads) against
// `sha256sum` and `md5sum` on the same file, alternated in one run, with the file in the page cache
// (read once before). Target: at least 0.9 times their speed.
//
// The file is made in a temporary folder under OVELIN_BENCH_DIR (default /var/tmp) and deleted at
// the end.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_digest.h"
#include "tests/support/coreutils_digest.h"

namespace {

namespace fs = std::filesystem;
using ovelin::platform::DigestAlgorithm;
using ovelin::platform::DigestFile;

constexpr std::uint64_t kBytes = 1ULL << 30;

struct BenchFile {
    std::string folder;
    std::string path;

    BenchFile() {
        const char* chosen = std::getenv("OVELIN_BENCH_DIR");
        std::string pattern = std::string(chosen != nullptr && *chosen != '\0' ? chosen : "/var/tmp") +
                              "/ovelin-checksum-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        path = folder + "/image.iso";
        std::ofstream out(path, std::ios::binary);
        std::vector<std::uint64_t> block(1 << 17);
        std::uint64_t state = 88172645463325252ULL;
        for (std::uint64_t written = 0; written < kBytes; written += block.size() * 8) {
            for (auto& word : block) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
    }
    ~BenchFile() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

BenchFile* g_file = nullptr;

double secondsOf(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One round: the program's check and the coreutils tool on the same file, the order flipping.
void compare(benchmark::State& state, DigestAlgorithm algorithm, const char* tool) {
    const std::string& path = g_file->path;
    ovelin::testing::CoreutilsDigest(tool, path);  // into the page cache
    double ours = 0;
    double theirs = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        std::string a;
        std::string b;
        const auto runOurs = [&] {
            a = DigestFile(path, algorithm, [](std::uint64_t, std::uint64_t) { return true; }).hex;
        };
        const auto runTheirs = [&] { b = ovelin::testing::CoreutilsDigest(tool, path); };
        double x = 0;
        double y = 0;
        if (rounds % 2 == 0) {
            x = secondsOf(runOurs);
            y = secondsOf(runTheirs);
        } else {
            y = secondsOf(runTheirs);
            x = secondsOf(runOurs);
        }
        if (a.empty() || a != b) {
            state.SkipWithError("the digests differ");
            return;
        }
        ours += x;
        theirs += y;
        ++rounds;
        state.SetIterationTime(x);
    }
    const double mib = static_cast<double>(kBytes) * static_cast<double>(rounds) / 1048576.0;
    state.counters["program_MiBps"] = mib / ours;
    state.counters[std::string(tool) + "_MiBps"] = mib / theirs;
    state.counters["speed_ratio"] = theirs / ours;  // target >= 0.9
}

void BM_Sha256AgainstSha256sum(benchmark::State& state) {
    compare(state, DigestAlgorithm::Sha256, "sha256sum");
}
void BM_Md5AgainstMd5sum(benchmark::State& state) {
    compare(state, DigestAlgorithm::Md5, "md5sum");
}

BENCHMARK(BM_Sha256AgainstSha256sum)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Md5AgainstMd5sum)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchFile file;
    if (file.folder.empty()) {
        std::fprintf(stderr, "checksum_bench: cannot create a folder for the 1 GiB file\n");
        return 1;
    }
    g_file = &file;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
