#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::download {

// How an aria2 run ended, as far as the cause of a failure needs it.
struct Aria2Ending {
    bool started = true;            // false: aria2 could not be started at all
    bool crashed = false;           // ended by a signal it did not handle (killed, a crash)
    std::optional<int> exitStatus;  // aria2's exit status; nothing when it is not known (killed, crashed)
    std::string_view output;        // everything it printed
    bool viaProxy = false;          // aria2 was given a proxy: a refusal or a 407 is the proxy's
};

// One line of plain Chinese, "原因: ...", naming why a failed download failed, read from aria2's
// exit status and the messages it printed, so that a user knows what to do about it. Never empty.
std::string FailureCause(const Aria2Ending& ending);

// A size as a user reads it: "4.5 GiB", "300.0 KiB", "12 字节".
std::string SizeText(std::uint64_t bytes);

// How a failure message names the download folder's volume, placed right before a word such as
// "空间不足": a drive root as it stands ("D:\"); a mount point with a blank after it, the volume of
// the system worded so that a user recognises it ("系统分区 / ", "/mnt/data ").
std::string VolumeNameInText(std::string_view root, bool isSystemDrive);

}  // namespace ovelin::download
