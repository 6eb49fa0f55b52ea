// Cost of the drive and folder routines that run at every catalogue load and before every
// download: reading this machine's drives, finding the drive of a folder, ensuring a folder tree.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "storage/path_utils.h"

namespace {

std::string makeTempDir() {
    std::string pattern = "/tmp/ovelin-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

void BM_ListDrives(benchmark::State& state) {
    ovelin::platform::LinuxVolumes volumes;
    for (auto _ : state) benchmark::DoNotOptimize(volumes.list());
}
BENCHMARK(BM_ListDrives);

void BM_DriveOfMissingFolder(benchmark::State& state) {
    ovelin::platform::LinuxVolumes volumes;
    const std::string dir = makeTempDir();
    for (auto _ : state) benchmark::DoNotOptimize(volumes.volumeOf(dir + "/not/yet/OSDownload"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DriveOfMissingFolder);

void BM_EnsureExistingTree(benchmark::State& state) {
    ovelin::platform::LinuxFileSystem fs;
    const std::string dir = makeTempDir();
    std::string first = dir + "/a/b/c/OSDownload";
    ovelin::storage::CreateDirectoryTree(first, fs);
    for (auto _ : state) {
        std::string path = dir + "//a/b/c/OSDownload";
        benchmark::DoNotOptimize(ovelin::storage::CreateDirectoryTree(path, fs));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EnsureExistingTree);

}  // namespace

BENCHMARK_MAIN();
