#include "platform/file_system.h"

#include <algorithm>

namespace ovelin::platform {

// ".ovelin-<process>-<call>.tmp": a process's id is unique among running processes and its calls
// are counted, so two writers (two instances of the program, two threads) never share the name;
// one left behind by a crash only makes the next writer count on. A leading dot keeps it out of
// sight in a file manager on Linux.
std::string TemporaryNameBeside(std::string_view path, unsigned long process, unsigned long call) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view folder =
        cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
    return std::string(folder) + ".ovelin-" + std::to_string(process) + "-" + std::to_string(call) + ".tmp";
}

std::string OriginAddress(std::string_view address) {
    const std::size_t control = std::find_if(address.begin(), address.end(), [](char c) {
                                    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                                }) - address.begin();
    std::string out(address.substr(0, control));
    // "scheme://user:password@host/...": the user information ends at the last '@' before the path.
    const std::size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    const std::size_t hostStart = scheme + 3;
    const std::size_t pathStart = std::min(out.find_first_of("/?#", hostStart), out.size());
    const std::size_t at = out.rfind('@', pathStart == 0 ? 0 : pathStart - 1);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    return out;
}

std::string ZoneIdentifierText(std::string_view address) {
    return "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=" + OriginAddress(address) + "\r\n";
}

}  // namespace ovelin::platform
