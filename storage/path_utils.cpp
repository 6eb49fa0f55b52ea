#include "storage/path_utils.h"

#include <vector>

namespace ovelin::storage {

namespace {

// Windows paths name their drive as "X:\"; Linux paths have no drives.
bool hasDrive(std::string_view path, char separator) {
    return separator == '\\' && path.find(":\\") != std::string_view::npos;
}

std::size_t countPieces(std::string_view path, char separator) {
    // A path ending with the separator has an empty last piece, which is not counted.
    std::size_t separators = 0;
    for (char c : path) separators += c == separator ? 1 : 0;
    return path.ends_with(separator) ? separators : separators + 1;
}

// Every part of `path` that ends before one of its separators, except before the first (the
// root, or the drive's "X:").
std::vector<std::string_view> prefixesBeforeSeparators(std::string_view path, char separator) {
    std::vector<std::string_view> prefixes;
    bool first = true;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != separator) continue;
        if (first) {
            first = false;
            continue;
        }
        prefixes.push_back(path.substr(0, i));
    }
    return prefixes;
}

// Creates one level: every prefix before a separator except the first, then the whole level.
// Failures are ignored here; the caller checks whether the level exists afterwards.
void createLevel(platform::FileSystem& fs, std::string_view level) {
    for (std::string_view prefix : prefixesBeforeSeparators(level, fs.separator()))
        fs.createDirectory(prefix);
    fs.createDirectory(level);
}

}  // namespace

bool CreateDirectoryTree(std::string& path, platform::FileSystem& fs) {
    const char separator = fs.separator();
    if (!hasDrive(path, separator) && !path.starts_with(separator)) path.insert(path.begin(), separator);
    if (!path.ends_with(separator)) path.push_back(separator);

    std::vector<std::string> levels;
    if (countPieces(path, separator) <= 2) {
        levels.push_back(path);
    } else {
        const std::string doubled{separator, separator};
        for (std::size_t at = path.find(doubled); at != std::string::npos; at = path.find(doubled, at)) {
            path.erase(at, 1);
        }
        for (std::string_view prefix : prefixesBeforeSeparators(path, separator)) levels.emplace_back(prefix);
    }

    for (const std::string& level : levels) {
        if (IsExistingDirectory(fs, level)) continue;
        createLevel(fs, level);
        if (!IsExistingDirectory(fs, level)) return false;
    }
    return true;
}

bool IsExistingDirectory(const platform::FileSystem& fs, std::string_view path) {
    return !path.empty() && fs.isDirectory(path);
}

std::string QualifyPath(const platform::FileSystem& fs, std::string_view path) {
    return fs.qualify(path);
}

std::string JoinPath(const platform::FileSystem& fs, std::string_view folder, std::string_view name) {
    std::string result(folder);
    if (!result.ends_with(fs.separator())) result.push_back(fs.separator());
    result += name;
    return result;
}

std::string FolderOf(const platform::FileSystem& fs, std::string_view path) {
    const char separator = fs.separator();
    const std::size_t cut = path.find_last_of(separator);
    if (cut == std::string_view::npos) return {};
    std::string folder(path.substr(0, cut));
    while (folder.size() > 1 && folder.back() == separator) folder.pop_back();
    // A root keeps its separator: "/" here, "C:\\" on Windows.
    if (folder.empty() || folder.back() == ':') folder.push_back(separator);
    return folder;
}

}  // namespace ovelin::storage
