#include "platform/linux/linux_volumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/ascii_case.h"

namespace ovelin::platform {

namespace {

// File systems that never stand for a disk.
constexpr std::array<std::string_view, 26> kPseudoFileSystems = {
    "proc",     "sysfs",      "tmpfs",      "devtmpfs", "overlay",   "squashfs",    "cgroup",
    "cgroup2",  "devpts",     "mqueue",     "autofs",   "nsfs",      "bpf",         "tracefs",
    "debugfs",  "securityfs", "pstore",     "configfs", "hugetlbfs", "binfmt_misc", "ramfs",
    "efivarfs", "fusectl",    "rpc_pipefs", "nfsd",     "selinuxfs"};

bool isPseudo(std::string_view type) {
    if (type.starts_with("fuse.") || type == "fuse") return true;
    return std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) != kPseudoFileSystems.end();
}

// Mount table fields escape space, tab, newline and backslash as \040, \011, \012, \134.
std::string unescapeOctal(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::string fileSystemName(std::string_view type) {
    if (type == "vfat") return "FAT32";
    if (type == "msdos") return "FAT";
    return AsciiUpper(type);
}

std::string readFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "/mnt/data" holds "/mnt/data" and "/mnt/data/x", but not "/mnt/database".
bool holds(std::string_view mountPoint, std::string_view path) {
    if (mountPoint == "/") return path.starts_with('/');
    if (!path.starts_with(mountPoint)) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

LinuxVolumes::LinuxVolumes(std::string mountInfoPath, std::string sysRoot)
    : m_mountInfoPath(std::move(mountInfoPath)), m_sysRoot(std::move(sysRoot)) {}

// /proc/self/mountinfo, one mount per line:
//   36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue
//   (1)(2)(3)   (4)   (5)         (6)     (7)...      (8)(9)   (10)      (11)
// mount id, parent id, major:minor, root within the file system, mount point, options, optional
// fields ended by "-", file-system type, source, super options.
std::vector<LinuxVolumes::Mount> LinuxVolumes::mounts(bool drivesOnly) const {
    std::vector<Mount> result;
    std::ifstream in(m_mountInfoPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint >> options)) continue;
        bool separatorSeen = false;
        while (fields >> field) {
            if (field == "-") {
                separatorSeen = true;
                break;
            }
        }
        Mount mount;
        if (!separatorSeen || !(fields >> mount.fsType)) continue;
        fields >> mount.source;
        mount.source = unescapeOctal(mount.source);
        mount.mountPoint = unescapeOctal(mountPoint);
        if (!mount.mountPoint.starts_with('/')) continue;
        if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;

        const bool isRoot = mount.mountPoint == "/";
        const bool blockDevice = mount.source.starts_with("/dev/") || mount.fsType == "zfs";
        mount.drive = isRoot || (!isPseudo(mount.fsType) && blockDevice);
        if (drivesOnly && !mount.drive) continue;

        // A later mount on the same mount point hides the earlier one.
        std::erase_if(result, [&](const Mount& m) { return m.mountPoint == mount.mountPoint; });
        if (!drivesOnly) {
            result.push_back(std::move(mount));
            continue;
        }
        // A device mounted more than once (bind mounts) is one drive, listed where it was first
        // mounted; only "/" takes the place of an earlier mount of its device.
        auto same = std::find_if(result.begin(), result.end(), [&](const Mount& m) {
            return m.major == mount.major && m.minor == mount.minor;
        });
        if (same != result.end()) {
            if (isRoot) *same = mount;
            continue;
        }
        result.push_back(std::move(mount));
    }
    return result;
}

DriveType LinuxVolumes::driveType(const Mount& mount) const {
    // /sys/dev/block/MAJ:MIN links to the device; a partition's disk is its parent folder.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path device = fs::path(m_sysRoot) / "dev" / "block" /
                      (std::to_string(mount.major) + ":" + std::to_string(mount.minor));
    fs::path resolved = fs::canonical(device, error);
    if (error) return DriveType::Fixed;
    if (fs::exists(resolved / "partition", error)) resolved = resolved.parent_path();
    return readFirstLine(resolved / "removable") == "1" ? DriveType::Removable : DriveType::Fixed;
}

Volume LinuxVolumes::describe(const Mount& mount) const {
    Volume volume;
    volume.root = mount.mountPoint;
    volume.type = mount.drive ? driveType(mount) : DriveType::Other;
    volume.fileSystem = fileSystemName(mount.fsType);
    volume.isSystemDrive = mount.mountPoint == "/";
    struct statvfs info {};
    if (::statvfs(mount.mountPoint.c_str(), &info) == 0) {
        volume.freeBytes =
            static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
        volume.totalBytes =
            static_cast<std::uint64_t>(info.f_blocks) * static_cast<std::uint64_t>(info.f_frsize);
    }
    return volume;
}

std::vector<Volume> LinuxVolumes::list() const {
    std::vector<Volume> result;
    for (const Mount& mount : mounts()) result.push_back(describe(mount));
    return result;
}

std::optional<Volume> LinuxVolumes::volumeOf(std::string_view path) const {
    namespace fs = std::filesystem;
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
    // The folder may not exist yet: its nearest existing ancestor decides, with symbolic links
    // and ".." resolved.
    std::error_code error;
    fs::path existing = fs::path(path).lexically_normal();
    while (!fs::exists(existing, error) && existing.has_relative_path()) existing = existing.parent_path();
    fs::path real = fs::canonical(existing, error);
    std::string resolved = error ? existing.string() : real.string();

    // Any mount may hold the path (a folder on a memory file system, a bind mount of a drive):
    // its own free space is what counts for it.
    std::vector<Mount> all = mounts(false);
    const Mount* best = nullptr;
    for (const Mount& mount : all) {
        if (holds(mount.mountPoint, resolved) &&
            (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size())) {
            best = &mount;
        }
    }
    if (best == nullptr) return std::nullopt;
    return describe(*best);
}

}  // namespace ovelin::platform
