#include "download/checksum.h"

#include <array>
#include <cstdio>

namespace ovelin::download {

std::string Aria2Size(std::uint64_t bytes) {
    static constexpr std::array<const char*, 4> units = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + "B";
    }
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%s", value, units[unit]);
    return text;
}

// aria2 shows a check as a group of its own after the download's group:
// "[#gid 4.5GiB/4.5GiB(100%) CN:0] [Checksum:#gid 1.2GiB/4.5GiB(26%)]".
std::string ChecksumReadout(std::uint64_t done, std::uint64_t total) {
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    const std::string size = Aria2Size(total);
    return "[#check " + size + "/" + size + "(100%) CN:0] [Checksum:#check " + Aria2Size(done) + "/" + size +
           "(" + std::to_string(percent) + "%)]";
}

}  // namespace ovelin::download
