#include "download/state_file.h"

#include <utility>

#include "storage/path_utils.h"

namespace ovelin::download {

StateFile::StateFile(platform::FileSystem& fs, std::string path) : m_fs(fs), m_path(std::move(path)) {}

std::optional<std::string> StateFile::readNow() const {
    return m_fs.exists(m_path) ? m_fs.readFile(m_path) : std::string();
}

bool StateFile::replace(std::string_view bytes) {
    return m_fs.writeFile(m_path, bytes, platform::NewFileAccess::Private);
}

platform::FileLock StateFile::takeLock() {
    platform::FileLock lock = m_fs.lockFile(m_path + ".lock", kLockWait);
    m_lockError = lock.error();
    return lock;
}

bool StateFile::createFolder() {
    const std::size_t cut = m_path.rfind(m_fs.separator());
    if (cut == std::string::npos || cut == 0) return true;
    std::string folder = m_path.substr(0, cut);
    return storage::CreateDirectoryTree(folder, m_fs);
}

StateFileProblem StateFile::open(const Reader& read, const Writer& write) {
    m_writable = false;
    // The lock file lives beside the file, so its folder comes first; where the folder cannot
    // exist, nothing can be written and the file is started anew below (which says so).
    std::optional<platform::FileLock> lock;
    if (createFolder()) {
        lock.emplace(takeLock());
        if (!lock->held()) {
            // Changing the file now could drop another copy's records: this run keeps what it
            // records in memory only.
            if (const std::optional<std::string> bytes = readNow()) read(*bytes);
            return {true, {}, m_lockError};
        }
    }
    const std::optional<std::string> bytes = readNow();
    const Reading reading = bytes ? read(*bytes) : Reading::Damaged;
    if (lock && reading != Reading::Damaged) {
        m_writable = m_fs.appendFile(m_path, "");
        if (m_writable && reading == Reading::WholeToRewrite) m_writable = replace(write());
        if (m_writable) return {};
    }
    return startAnew(write());
}

bool StateFile::change(const Edit& edit) {
    if (!m_writable) return false;
    const platform::FileLock lock = takeLock();
    if (!lock.held()) return false;
    const std::optional<std::string> bytes = readNow();
    if (!bytes) return false;
    const std::optional<std::string> changed = edit(*bytes);
    return changed && replace(*changed);
}

bool StateFile::append(std::string_view bytes) {
    if (!m_writable) return false;
    // Under the lock too: a change by another copy rewrites the file and would drop a record
    // added between its reading and its writing.
    const platform::FileLock lock = takeLock();
    return lock.held() && m_fs.appendFile(m_path, bytes);
}

std::string StateFile::keepAside() {
    // A bounded search: a folder full of kept files is not worth an endless loop.
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = m_path + (n == 1 ? ".bad" : ".bad-" + std::to_string(n));
        if (m_fs.exists(aside)) continue;
        return m_fs.replaceFile(m_path, aside) ? aside : std::string();
    }
    return {};
}

StateFileProblem StateFile::startAnew(std::string_view text) {
    StateFileProblem problem;
    problem.unreadable = true;
    m_writable = false;
    if (m_fs.exists(m_path)) {
        problem.keptAside = keepAside();
        if (problem.keptAside.empty()) return problem;
    }
    m_writable = createFolder() && replace(text);
    return problem;
}

}  // namespace ovelin::download
