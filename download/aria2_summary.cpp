#include "download/aria2_summary.h"

#include <algorithm>

#include "catalogue/entry_file.h"

namespace ovelin::download {

std::optional<Aria2Output> ResolveJobOutput(std::string_view downloadDir, std::string_view file,
                                            const platform::FileSystem& fs) {
    const char separator = fs.separator();
    if (file.empty()) {
        std::string directory = fs.qualify(downloadDir);
        if (directory.empty()) return std::nullopt;
        if (directory.back() != separator) directory += separator;
        return Aria2Output{directory, std::string()};
    }
    const std::optional<std::string> target = catalogue::JoinTargetPath(downloadDir, file, separator);
    if (!target) return std::nullopt;
    return ResolveAria2Output(*target, fs);
}

std::optional<std::string> SummaryPath(std::string_view output, const std::string& directory,
                                       char separator) {
    const std::size_t results = output.rfind("Download Results:");
    if (results == std::string_view::npos || directory.empty()) return std::nullopt;
    std::string_view rest = output.substr(results);
    // aria2 for Windows prints its paths with forward slashes ("D:/OSDownload//f.iso").
    std::string slashed = directory;
    if (separator == '\\') std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::optional<std::string> found;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("Status Legend")) break;
        // gid|stat|avg speed|path: the path is everything after the third bar.
        std::size_t bar = 0;
        for (int i = 0; i < 3 && bar != std::string_view::npos; ++i) {
            bar = line.find('|', i == 0 ? 0 : bar + 1);
        }
        if (bar == std::string_view::npos) continue;
        std::string_view path = line.substr(bar + 1);
        if (path.starts_with(directory)) {
            path.remove_prefix(directory.size());
        } else if (path.starts_with(slashed)) {
            path.remove_prefix(slashed.size());
        } else {
            continue;
        }
        // aria2 joins --dir and the name with a separator of its own ("/" on Windows too).
        while (!path.empty() && (path.front() == separator || path.front() == '/')) path.remove_prefix(1);
        if (path.empty() || path == "." || path == ".." || path.find(separator) != std::string_view::npos ||
            path.find('/') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
            continue;
        }
        found = directory + std::string(path);
    }
    return found;
}

}  // namespace ovelin::download
