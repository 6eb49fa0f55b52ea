#pragma once

#include <cstdint>
#include <string>

namespace ovelin::download {

// The checksum phase as the progress monitor reads it: aria2's readout of a check, so the
// download page shows "正在校验:", "校验进度:", "已经校验:" and the bar follows the check.
std::string ChecksumReadout(std::uint64_t done, std::uint64_t total);

// A size the way aria2 prints it ("4.5GiB", "512.0KiB", "100B").
std::string Aria2Size(std::uint64_t bytes);

}  // namespace ovelin::download
