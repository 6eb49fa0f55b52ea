#include "download/state_file.h"

#include "storage/path_utils.h"

namespace ovelin::download {

std::string StateFile::keepAside(platform::FileSystem& fs, const std::string& path) {
    // A bounded search: a folder full of kept files is not worth an endless loop.
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = path + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
        if (fs.exists(aside)) continue;
        return fs.renameFile(path, aside) ? aside : std::string();
    }
    return {};
}

bool StateFile::replace(platform::FileSystem& fs, const std::string& path, std::string_view bytes) {
    const std::string fresh = path + ".new";
    if (fs.writeFile(fresh, bytes) && fs.renameFile(fresh, path)) return true;
    fs.removeFile(fresh);
    return false;
}

bool StateFile::createFolderOf(platform::FileSystem& fs, const std::string& path) {
    const std::size_t cut = path.rfind(fs.separator());
    if (cut == std::string::npos || cut == 0) return true;
    std::string folder = path.substr(0, cut);
    return storage::CreateDirectoryTree(folder, fs);
}

StateFileProblem StateFile::startAnew(platform::FileSystem& fs, const std::string& path,
                                      std::string_view text, bool& writable) {
    StateFileProblem problem;
    problem.unreadable = true;
    writable = false;
    if (fs.exists(path)) {
        problem.keptAside = keepAside(fs, path);
        if (problem.keptAside.empty()) return problem;
    }
    writable = createFolderOf(fs, path) && replace(fs, path, text);
    return problem;
}

}  // namespace ovelin::download
