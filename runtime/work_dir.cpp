#include "runtime/work_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>
#include <string_view>

#include "storage/path_utils.h"

namespace ovelin::app {

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 inside the program; a plain std::string would be read in the ANSI code page on
// Windows.
fs::path utf8Path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

bool ReplaceFileAtomically(const std::string& source, const std::string& target) {
    std::error_code error;
    const std::string temporary = target + ".new-" + std::to_string(QCoreApplication::applicationPid());
    fs::remove(utf8Path(temporary), error);
    // QFile reads an installed file and a resource of the program (":/...") alike.
    if (!QFile::copy(QString::fromStdString(source), QString::fromStdString(temporary))) {
        fs::remove(utf8Path(temporary), error);
        return false;
    }
    fs::permissions(utf8Path(temporary), fs::perms::owner_all, fs::perm_options::replace, error);
    // rename() swaps the directory entry: a running aria2 keeps executing its old file. On
    // Windows a file that runs cannot be replaced: the old copy then stays, as it should.
    fs::rename(utf8Path(temporary), utf8Path(target), error);
    if (error) {
        fs::remove(utf8Path(temporary), error);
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
    fs::permissions(utf8Path(workDir), fs::perms::owner_all, fs::perm_options::replace, error);
    if (!aria2Source.empty()) {
        ReplaceFileAtomically(aria2Source, storage::JoinPath(fileSystem, workDir, "KwuAria2c.exe"));
    }
    return workDir;
}

}  // namespace ovelin::app
