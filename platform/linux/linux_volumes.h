#pragma once

#include <string>
#include <vector>

#include "platform/volumes.h"

namespace ovelin::platform {

// Drives on Linux: the mounted local block-device file systems of the mount table, in mount
// order, each one's root being its mount point. The mount of "/" is always a drive (also when it
// is an overlay, as in containers) and is the system drive. Removable or fixed comes from sysfs.
// File-system names are upper-cased; "vfat" reports as "FAT32" and "msdos" as "FAT" (the FAT
// width of a vfat volume is not read from its boot sector).
class LinuxVolumes : public Volumes {
  public:
    // This machine's mount table and sysfs.
    static constexpr const char* kMountTable = "/proc/self/mountinfo";
    static constexpr const char* kSysRoot = "/sys";

    explicit LinuxVolumes(std::string mountInfoPath = kMountTable, std::string sysRoot = kSysRoot);

    std::vector<Volume> list() const override;
    std::optional<Volume> volumeOf(std::string_view path) const override;

    // One drive line of the mount table, before its sizes are read.
    struct Mount {
        std::string mountPoint;
        std::string fsType;  // as the kernel names it ("ext4", "vfat")
        std::string source;  // "/dev/sda1"
        unsigned major = 0;
        unsigned minor = 0;
        bool drive = true;  // a local block-device file system (or "/")
    };
    // The drives of the mount table, in mount order. With `drivesOnly` false: every mount that
    // is not hidden by a later one on the same mount point, memory file systems and bind mounts
    // included (the volume that holds a path may be any of them).
    std::vector<Mount> mounts(bool drivesOnly = true) const;

  private:
    Volume describe(const Mount& mount) const;
    DriveType driveType(const Mount& mount) const;

    std::string m_mountInfoPath;
    std::string m_sysRoot;
};

}  // namespace ovelin::platform
