#include "storage/download_location.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/utf8_check.h"
#include "storage/path_utils.h"

namespace ovelin::storage {

namespace {

std::string_view trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string uniqueProbeName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "TEMP-%08x.log", static_cast<unsigned>(generator() & 0xFFFFFFFFu));
    return name;
}

}  // namespace

DownloadLocation::DownloadLocation(const platform::Volumes& volumes, platform::FileSystem& fs,
                                   SettingsTable& settings)
    : m_volumes(volumes), m_fs(fs), m_settings(settings) {}

std::string DownloadLocation::ResolveDownloadDir(DownloadFolder& folder) const {
    const std::string stored = m_settings.get(settings::kDownloadFolder);

    std::string result;
    // The stored text is qualified as it is, untrimmed. A text that cannot be qualified (too
    // long) is no usable folder either.
    if (IsUsableStoredDir(stored)) result = QualifyPath(m_fs, stored);
    if (result.empty()) {
        const std::string drive = ChooseDefaultDrive();
        if (!drive.empty()) result = QualifyPath(m_fs, JoinPath(m_fs, drive, kDefaultFolderName));
    }
    // With no drive that qualifies (a one-disk machine, where the only drive is the system
    // drive) the user's own download folder stands in, rather than no folder at all.
    if (result.empty()) {
        const std::string user = m_fs.userDownloadFolder();
        if (!user.empty()) result = QualifyPath(m_fs, JoinPath(m_fs, user, kDefaultFolderName));
    }

    folder.set(result);
    m_settings.set(settings::kDownloadFolder, result);
    return result;
}

bool DownloadLocation::IsUsableStoredDir(std::string_view path) const {
    // Stored values come from outside the program; anything that is not well-formed UTF-8 cannot
    // be shown or passed on faithfully and is treated as no folder at all.
    if (path.find('\0') != std::string_view::npos || !platform::IsValidUtf8(path)) return false;
    if (trimSpaces(path).empty()) return false;
    const std::optional<platform::Volume> volume = m_volumes.volumeOf(path);
    if (!volume || !IsExistingDirectory(m_fs, volume->root)) return false;
    if (!ProbeDriveWritable(path)) return false;
    const std::string name = FileSystemName(path);
    return name != "FAT" && name != "FAT16" && name != "FAT32";
}

std::string DownloadLocation::ChooseDefaultDrive() const {
    const std::vector<platform::Volume> all = m_volumes.list();
    std::vector<platform::Volume> drives;
    for (const platform::Volume& v : all) {
        if (v.type == platform::DriveType::Fixed) drives.push_back(v);
    }
    if (drives.empty()) {
        for (const platform::Volume& v : all) {
            if (v.type == platform::DriveType::Removable) drives.push_back(v);
        }
    }

    // Free space is read once per drive: the first drive (in drive order) with the largest count
    // wins, so ties go to the earlier drive. Reading it a second time to break the tie would let
    // any write on that drive in between leave no drive at all.
    const platform::Volume* chosen = nullptr;
    std::int64_t best = -1;
    for (const platform::Volume& drive : drives) {
        // Tested in this order; a plain "FAT" is no reason to skip here.
        const std::string name = platform::AsciiUpper(drive.fileSystem);
        if (name == "FAT16" || name == "FAT32") continue;
        if (drive.isSystemDrive) continue;
        if (!ProbeDriveWritable(drive.root)) continue;
        const std::int64_t free = FreeKiB(drive);
        if (free <= kMinimumFreeKiB) continue;
        if (free > best) {
            chosen = &drive;
            best = free;
        }
    }
    return chosen != nullptr ? chosen->root : std::string{};
}

bool DownloadLocation::ProbeDriveWritable(std::string_view path) const {
    if (path.find('\0') != std::string_view::npos) return false;
    const std::optional<platform::Volume> volume = m_volumes.volumeOf(path);
    if (!volume) return false;

    if (probeFolder(volume->root)) return true;
    // Where permissions are per folder (Linux), a user can rarely write into the root of the
    // volume that holds the home folder. There the test is made in the nearest existing folder of
    // the path instead, so that folders the user may write to are accepted; on drive-letter file
    // systems the root's answer stands.
    if (m_fs.separator() != '/') return false;
    std::string folder = QualifyPath(m_fs, path);
    while (!folder.empty() && !m_fs.isDirectory(folder)) {
        const std::size_t cut = folder.find_last_of('/');
        folder = cut == std::string::npos || cut == 0 ? std::string() : folder.substr(0, cut);
    }
    return !folder.empty() && folder.starts_with(volume->root) && folder != volume->root &&
           probeFolder(folder);
}

bool DownloadLocation::probeFolder(const std::string& folder) const {
    std::string probe = JoinPath(m_fs, folder, kProbeFileName);
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (m_fs.createNewFile(probe)) {
            m_fs.removeFile(probe);  // a failed delete is ignored
            return true;
        }
        // Not created and not there: the folder refuses new files.
        if (!m_fs.exists(probe)) return false;
        // Someone's file (or another probe) holds the name: try a fresh one, never touch it.
        probe = JoinPath(m_fs, folder, uniqueProbeName());
    }
    return false;
}

std::string DownloadLocation::FileSystemName(std::string_view path) const {
    const std::optional<platform::Volume> volume = m_volumes.volumeOf(path);
    return volume ? platform::AsciiUpper(volume->fileSystem) : std::string{};
}

bool DownloadLocation::IsWindowsDrive(std::string_view path) const {
    const std::optional<platform::Volume> volume = m_volumes.volumeOf(path);
    return volume && volume->isSystemDrive;
}

std::int64_t DownloadLocation::FreeKiB(const platform::Volume& volume) {
    if (!volume.freeBytes) return -1;
    return static_cast<std::int64_t>(*volume.freeBytes / 1024);
}

}  // namespace ovelin::storage
