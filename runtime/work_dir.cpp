#include "runtime/work_dir.h"

#include <QFile>
#include <filesystem>
#include <string_view>

#include "storage/path_utils.h"

namespace ovelin::runtime {

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 inside the program; a plain std::string would be read in the ANSI code page on
// Windows.
fs::path utf8Path(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::string PrepareWorkDir(const platform::SystemInfo& system, platform::FileSystem& fileSystem,
                           const std::string& aria2Source) {
    std::string workDir = system.workDirectory();
    storage::CreateDirectoryTree(workDir, fileSystem);
    // The folder holds an executable that is run later: only the user may write into it.
    std::error_code error;
    fs::permissions(utf8Path(workDir), fs::perms::owner_all, fs::perm_options::replace, error);
    if (!aria2Source.empty()) {
        // QFile reads an installed file and a resource of the program (":/...") alike. The copy
        // takes the name in one step: a running aria2 keeps executing its old file on Linux; on
        // Windows a file that runs cannot be replaced, and the old copy then stays, as it should.
        QFile source(QString::fromStdString(aria2Source));
        if (source.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = source.readAll();
            if (source.error() == QFileDevice::NoError)
                fileSystem.writeFile(
                    storage::JoinPath(fileSystem, workDir, "KwuAria2c.exe"),
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    platform::NewFileAccess::PrivateProgram);
        }
    }
    return workDir;
}

}  // namespace ovelin::runtime
