// HttpGet of a 100 MiB body from the local test server on loopback, against `curl -s -o /dev/null`
// on the same URL in the same run. Prints both throughputs, their ratio and the peak memory of the
// process after the HttpGet runs (it should be about one body).

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/http_get.h"
#include "tests/support/test_server.h"

namespace {

constexpr std::int64_t kBodyBytes = 100LL << 20;

std::unique_ptr<ovelin::testing::TestServer> g_server;  // serves a generated 100 MiB body
double g_httpGetRate = 0;
double g_curlRate = 0;
long g_peakKiB = 0;

bool runCurl(const std::string& url) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("curl", "curl", "-s", "-o", "/dev/null", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HttpGet(benchmark::State& state) {
    const std::string url = g_server->url("body.bin");
    for (auto _ : state) {
        const std::string body = ovelin::platform::HttpGet(url);
        if (static_cast<std::int64_t>(body.size()) != kBodyBytes) {
            state.SkipWithError("HttpGet returned a wrong size");
            return;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    g_peakKiB = usage.ru_maxrss;
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_CurlCommand(benchmark::State& state) {
    const std::string url = g_server->url("body.bin");
    for (auto _ : state) {
        if (!runCurl(url)) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

// The machine is shared, so the two are also measured in alternation: each round fetches once with
// HttpGet and once with curl, and the ratio of the summed times is the figure to trust.
void BM_Alternating(benchmark::State& state) {
    const std::string url = g_server->url("body.bin");
    double httpGetSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::string body = ovelin::platform::HttpGet(url);
        httpGetSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<std::int64_t>(body.size()) != kBodyBytes) {
            state.SkipWithError("HttpGet returned a wrong size");
            return;
        }
        start = std::chrono::steady_clock::now();
        if (!runCurl(url)) {
            state.SkipWithError("curl failed");
            return;
        }
        curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double bytes = static_cast<double>(state.iterations() * kBodyBytes);
    state.counters["HttpGet_MiBps"] = bytes / httpGetSeconds / 1048576.0;
    state.counters["curl_MiBps"] = bytes / curlSeconds / 1048576.0;
    state.counters["ratio"] = curlSeconds / httpGetSeconds;
}

BENCHMARK(BM_HttpGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Alternating)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Keeps each run's throughput so that the ratio can be printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found == run.counters.end()) continue;
            const std::string name = run.benchmark_name();
            if (name.rfind("BM_HttpGet", 0) == 0) g_httpGetRate = found->second;
            if (name.rfind("BM_CurlCommand", 0) == 0) g_curlRate = found->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        g_server =
            std::make_unique<ovelin::testing::TestServer>("", std::vector<std::string>{"body.bin:100M"});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_httpGetRate > 0 && g_curlRate > 0) {
        std::printf("HttpGet %.1f MiB/s, curl %.1f MiB/s, ratio %.2f (target >= 0.90)\n",
                    g_httpGetRate / 1048576.0, g_curlRate / 1048576.0, g_httpGetRate / g_curlRate);
        std::printf("peak memory after HttpGet: %.1f MiB for a %lld MiB body\n", g_peakKiB / 1024.0,
                    static_cast<long long>(kBodyBytes >> 20));
    }
    return 0;
}
