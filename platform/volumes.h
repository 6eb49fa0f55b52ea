#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovelin::platform {

enum class DriveType { Fixed, Removable, Other };

// One drive: on Windows a drive letter, on Linux a mounted local file system.
struct Volume {
    std::string root;  // "E:\\" or a mount point ("/mnt/data")
    DriveType type = DriveType::Other;
    std::string fileSystem;                   // upper case: "NTFS", "EXT4", "FAT32", ...
    std::optional<std::uint64_t> freeBytes;   // available to the user; nothing when unreadable
    std::optional<std::uint64_t> totalBytes;  // size of the file system; nothing when unreadable
    bool isSystemDrive = false;               // holds the operating system ("the Windows drive")
};

class Volumes {
  public:
    virtual ~Volumes() = default;

    // Every drive, in order (letter order on Windows, mount order on Linux).
    virtual std::vector<Volume> list() const = 0;
    // The drive that holds `path`, read afresh; nothing when the path is on no drive.
    virtual std::optional<Volume> volumeOf(std::string_view path) const = 0;
};

}  // namespace ovelin::platform
