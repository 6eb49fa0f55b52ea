#include "platform/file_system.h"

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

}  // namespace ovelin::platform
