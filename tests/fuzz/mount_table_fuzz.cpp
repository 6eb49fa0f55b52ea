// The mount table reader on any bytes: every mount it lists has an absolute mount point, no mount
// point is listed twice, and a drive's device is listed once.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "platform/linux/linux_volumes.h"

using ovelin::platform::LinuxVolumes;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The table is handed over as a file in memory, so nothing is written to the disk.
int tableFile() {
    static const int fd = ::memfd_create("mountinfo", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = tableFile();
    require(fd >= 0);
    require(::ftruncate(fd, 0) == 0);
    require(::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    // No sysfs: every drive reads as fixed, and nothing of this machine is looked at.
    const LinuxVolumes volumes("/proc/self/fd/" + std::to_string(fd), "/nonexistent-sysfs");

    std::set<std::string> points;
    for (const LinuxVolumes::Mount& m : volumes.mounts(false)) {
        require(m.mountPoint.starts_with('/'));
        require(points.insert(m.mountPoint).second);
    }
    std::set<std::pair<unsigned, unsigned>> devices;
    std::set<std::string> drivePoints;
    for (const LinuxVolumes::Mount& m : volumes.mounts(true)) {
        require(m.drive && m.mountPoint.starts_with('/'));
        require(drivePoints.insert(m.mountPoint).second);
        require(devices.insert({m.major, m.minor}).second);
    }
    // The drive of a path is a mount that holds it.
    const std::string path = "/nonexistent-fuzz-folder/a/b";
    if (const auto volume = volumes.volumeOf(path)) {
        require(volume->root == "/" ||
                (path.starts_with(volume->root) &&
                 (path.size() == volume->root.size() || path[volume->root.size()] == '/')));
    }
    return 0;
}
