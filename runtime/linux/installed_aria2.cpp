/*
 * Finds aria2c: a non-empty override path is returned unchecked; otherwise each PATH folder is
 * tried in order and the first executable regular file named aria2c wins. Empty when none is
 * found.
 */
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "runtime/work_dir.h"

namespace ovelin::runtime {

namespace fs = std::filesystem;

std::string FindInstalledAria2(const char* overridePath, const char* pathVariable) {
    if (overridePath != nullptr && *overridePath != '\0') {
        return overridePath;
    }
    std::string_view list = pathVariable != nullptr ? pathVariable : "";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        // Without a further colon the rest is the last folder and the loop ends after it.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        // Empty entries, as in "a::b" or a trailing colon, are skipped rather than taken as the
        // current folder.
        if (folder.empty()) {
            continue;
        }
        const std::string candidate = std::string(folder) + "/aria2c";
        if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace ovelin::runtime
