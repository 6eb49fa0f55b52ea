#include "download/target_owner.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "download/aria2_command.h"
#include "download/download_messages.h"
#include "download/partial_record.h"
#include "platform/ascii_case.h"
#include "storage/path_utils.h"

namespace ovelin::download {

namespace {

bool endsWith(std::string_view text, std::string_view suffix, char separator) {
    return text.size() >= suffix.size() &&
           IsSamePath(text.substr(text.size() - suffix.size()), suffix, separator);
}

// The folder as a message names it: without the separator a rewritten folder ends with.
std::string shownFolder(std::string folder, char separator) {
    while (folder.size() > 1 && folder.back() == separator && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

// 64-bit FNV-1a: short, and the same in every build of the program.
std::uint64_t digest(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

TargetOwner::TargetOwner(std::string lockFolder, platform::FileSystem& fs, UnfinishedJobs* unfinished)
    : m_lockFolder(std::move(lockFolder)), m_fs(fs), m_unfinished(unfinished) {}

std::string TargetOwner::lockPath(std::string_view lockFolder, std::string_view target, char separator) {
    // The target with every temporary and control suffix taken off: "x.bin.part" and "x.bin"
    // share a lock (a few names that never collide share one too, which costs only a refusal).
    const std::vector<std::string> names = JobFileNames("");
    std::string stem(target);
    for (bool cut = true; cut;) {
        cut = false;
        for (std::size_t i = names.size() - 1; i > 0 && !cut; --i) {
            if (endsWith(stem, names[i], separator)) {
                stem.resize(stem.size() - names[i].size());
                cut = true;
            }
        }
    }
    if (separator == '\\') {
        for (char& c : stem) c = platform::AsciiLower(c);
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string name = "target-";
    const std::uint64_t hash = digest(stem);
    for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(hash >> shift) & 0xf]);
    std::string path(lockFolder);
    if (!path.empty() && path.back() != separator) path.push_back(separator);
    return path + name + ".lock";
}

TargetCheck TargetOwner::refuse(std::string failure) {
    release();
    return {std::nullopt, std::move(failure)};
}

TargetCheck TargetOwner::claim(const DownloadJob& job, const std::string& downloadDir,
                               const std::vector<TakenTarget>& taken) {
    release();
    const bool continued = !job.folder.empty();
    const std::string& folder = continued ? job.folder : downloadDir;
    TargetCheck check = CheckJobTarget(job, folder, m_fs, taken);
    if (!check.target || !check.failure.empty()) return check;
    JobTarget& target = *check.target;
    const char separator = m_fs.separator();

    if ((continued && !m_fs.isDirectory(folder)) || !storage::CreateDirectoryTree(target.folder, m_fs)) {
        return refuse(FolderUnavailableText(job.entryName, shownFolder(folder, separator)));
    }
    if (!storage::CreateDirectoryTree(target.output.directory, m_fs)) {
        return refuse(FolderUnavailableText(job.entryName, shownFolder(target.output.directory, separator)));
    }

    if (!m_lockFolder.empty()) {
        const std::string path = lockPath(m_lockFolder, target.path, separator);
        m_lock = m_fs.lockFile(path, std::chrono::milliseconds(0));
        if (m_lock.status() == platform::FileLock::Status::Busy) {
            return refuse(TargetBusyText(job.entryName, target.path));
        }
        if (!m_lock.held()) return refuse(LockUnusableText(job.entryName, path));
    }

    // The program writes its record beside the partial before aria2 starts, and deletes it last:
    // a partial or control file without it is someone else's.
    const std::string control = target.partial + std::string(kControlFileSuffix);
    const bool partialThere = m_fs.exists(target.partial);
    if ((partialThere || m_fs.exists(control)) && !m_fs.exists(PartialRecordPath(target.partial))) {
        return refuse(ForeignPartialText(job.entryName, partialThere ? target.partial : control));
    }
    dropStale(job, target);
    return check;
}

void TargetOwner::dropStale(const DownloadJob& job, const JobTarget& target) {
    if (m_unfinished == nullptr) return;
    const char separator = m_fs.separator();
    const std::string folder = shownFolder(target.folder, separator);
    std::vector<UnfinishedJob> stale;
    for (const UnfinishedJob& known : m_unfinished->jobs()) {
        if (known.entryName == job.entryName &&
            IsSamePath(shownFolder(known.folder, separator), folder, separator) &&
            !IsSamePath(known.targetPath, target.path, separator)) {
            stale.push_back(known);
        }
    }
    const std::string ownLock = lockPath(m_lockFolder, target.path, separator);
    for (const UnfinishedJob& old : stale) {
        // A process that began before the catalogue changed may download the old name now: that
        // partial and its record are its own.
        platform::FileLock other{platform::FileLock::Status::Released, {}};
        const std::string oldLock = lockPath(m_lockFolder, old.targetPath, separator);
        if (!m_lockFolder.empty() && oldLock != ownLock) {
            other = m_fs.lockFile(oldLock, std::chrono::milliseconds(0));
            if (!other.held()) continue;
        }
        // Only the program's own partial goes: the temporary name beside the old target, with the
        // record the program wrote beside it. A partial that is not there just leaves the list.
        const bool own = old.partialPath == old.targetPath + std::string(kPartialSuffix) &&
                         m_fs.exists(PartialRecordPath(old.partialPath));
        if (own) RemoveJobFiles(old.partialPath, m_fs);
        m_unfinished->remove(old.targetPath);
    }
}

}  // namespace ovelin::download
