#pragma once

#include <string>
#include <vector>

#include "platform/volumes.h"

namespace ovelin::platform {

// The drive letters A: to Z: (GetLogicalDrives), each described afresh at every call: its type
// (GetDriveTypeW: fixed, removable, anything else), file-system name (GetVolumeInformationW,
// upper case; empty when unreadable), free and total bytes for the user (GetDiskFreeSpaceExW;
// nothing when unreadable, as for a drive that went away after the walk began), and whether it
// is the drive of the Windows directory. No "insert a disk" box is ever shown for an empty drive.
class WinVolumes : public Volumes {
  public:
    std::vector<Volume> list() const override;
    // The drive of a path that starts with a letter and a colon, or of a relative path (after
    // qualification); nothing for network paths and for letters that are no drive.
    std::optional<Volume> volumeOf(std::string_view path) const override;
};

}  // namespace ovelin::platform
