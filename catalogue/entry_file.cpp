/*
 * Turns an entry's relative "File" into a path under the download folder, and gives the name a
 * target is saved under. JoinTargetPath reads "File" step by step, drops empty and "." steps, and
 * joins the rest with the caller's separator. SavedFileName removes quotes and keeps the last
 * component.
 */
#include "catalogue/entry_file.h"

#include <algorithm>
#include <iterator>

namespace ovelin::catalogue {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::optional<std::string> JoinTargetPath(std::string_view downloadDir, std::string_view file,
                                          char separator) {
    // A leading separator or a drive letter ("C:...") makes the path absolute.
    if (file.empty() || isSeparator(file.front()) || (file.size() >= 2 && file[1] == ':')) {
        return std::nullopt;
    }
    std::string relative;
    std::size_t start = 0;
    // The loop runs once past the end so that the last step is read: "a//b\c" gives a, b and c,
    // joined by `separator`.
    while (start <= file.size()) {
        std::size_t end = start;
        while (end < file.size() && !isSeparator(file[end])) {
            ++end;
        }
        const std::string_view part = file.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            if (!relative.empty()) {
                relative += separator;
            }
            relative += part;
        }
        start = end + 1;
    }
    // "File" must name a file, not a folder.
    if (relative.empty() || isSeparator(file.back())) {
        return std::nullopt;
    }
    std::string target(downloadDir);
    if (target.empty() || target.back() != separator) {
        target += separator;
    }
    return target + relative;
}

std::string SavedFileName(std::string_view targetPath, char separator) {
    std::string path;
    std::copy_if(targetPath.begin(), targetPath.end(), std::back_inserter(path),
                 [](char c) { return c != '"'; });
    const std::size_t last = path.rfind(separator);
    return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace ovelin::catalogue
