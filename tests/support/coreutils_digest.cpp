#include "tests/support/coreutils_digest.h"

#include <cstdio>

namespace ovelin::testing {

std::string CoreutilsDigest(const char* tool, const std::string& path) {
    FILE* pipe = ::popen((std::string(tool) + " '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    const std::string text = read && status == 0 ? line : "";
    return text.substr(0, text.find(' '));
}

}  // namespace ovelin::testing
