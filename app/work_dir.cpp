/*
 * Finds an aria2c executable, from an explicit path first and otherwise from a colon-separated
 * search list. It also prepares the work folder: creates it, limits it to its owner and puts a
 * fresh copy of the given aria2 file there. The copy is written under a temporary name and then
 * renamed over the target.
 */
#include "app/work_dir.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "storage/path_utils.h"

namespace ovelin::app {

namespace fs = std::filesystem;

std::string FindInstalledAria2(const char* overridePath, const char* pathVariable) {
    if (overridePath != nullptr && *overridePath != '\0') {
        return overridePath;
    }
    // Empty segments are skipped. Example: "/usr/bin::/opt/bin" tries /usr/bin/aria2c and then
    // /opt/bin/aria2c. With no match the result is empty.
    std::string_view list = pathVariable != nullptr ? pathVariable : "";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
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

bool ReplaceFileAtomically(const std::string& source, const std::string& target) {
    std::error_code error;
    // The process id keeps two running instances from writing to the same temporary file.
    const std::string temporary = target + ".new-" + std::to_string(::getpid());
    fs::remove(temporary, error);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error)) {
        fs::remove(temporary, error);
        return false;
    }
    // Replaces every permission bit, leaving the file readable, writable and executable by its
    // owner only.
    fs::permissions(temporary, fs::perms::owner_all, fs::perm_options::replace, error);
    // rename() swaps the directory entry: a running aria2 keeps executing its old file.
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

std::string PrepareWorkDir(const platform::SystemInfo& system, platform::FileSystem& fileSystem,
                           const std::string& aria2Source) {
    std::string workDir = system.workDirectory();
    storage::CreateDirectoryTree(workDir, fileSystem);
    // The folder holds an executable that is run later: only the user may write into it.
    std::error_code error;
    fs::permissions(fs::path(workDir), fs::perms::owner_all, fs::perm_options::replace, error);
    if (!aria2Source.empty()) {
        // The copy's result is not checked. The folder is returned either way.
        ReplaceFileAtomically(aria2Source, storage::JoinPath(fileSystem, workDir, "KwuAria2c.exe"));
    }
    return workDir;
}

}  // namespace ovelin::app
