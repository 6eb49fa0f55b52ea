#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/volumes.h"
#include "storage/download_folder.h"
#include "storage/settings_table.h"

namespace ovelin::storage {

// Where downloads go by default, and whether a stored folder may stay in use.
//
// The drive of a path is the volume that holds it (Windows: the drive of its first character;
// Linux: the mount with the longest mount point containing the path), its root that volume's
// root, and "the Windows drive" the volume holding the operating system.
class DownloadLocation {
  public:
    static constexpr std::string_view kDefaultFolderName = "OSDownload";
    static constexpr std::string_view kProbeFileName = "TEMP.log";
    // A drive needs strictly more than 7 GiB free, counted in whole KiB.
    static constexpr std::int64_t kMinimumFreeKiB = 7 * 1024 * 1024;

    DownloadLocation(const platform::Volumes& volumes, platform::FileSystem& fs, SettingsTable& settings);

    // Settles the download folder at a catalogue load: the stored folder (qualified) while it
    // passes IsUsableStoredDir, otherwise the default folder of ChooseDefaultDrive, otherwise the
    // user's own download folder followed by "OSDownload". Sets `folder`, stores the result as
    // the download folder setting ("VekPath") and returns it.
    std::string ResolveDownloadDir(DownloadFolder& folder) const;

    // A stored folder stays in use when it is valid text, not blank, its drive's root is an
    // existing directory that accepts a new file, and the drive is not FAT, FAT16 or FAT32. The
    // folder itself may be missing; it is not probed.
    bool IsUsableStoredDir(std::string_view path) const;

    // The root of the fixed drive (or, with no fixed drive, removable drive) with the most free
    // space that is not FAT16/FAT32, not the Windows drive, writable at its root and has more
    // than 7 GiB free; ties go to the earlier drive. Empty when none qualifies.
    std::string ChooseDefaultDrive() const;

    // True when a new empty file can be created (and is then removed) in the root of the path's
    // drive. A "TEMP.log" already there is never touched: the probe is made exclusively, as
    // "TEMP.log" when that name is free, else under a unique name "TEMP-xxxxxxxx.log". Where the
    // separator is "/" and the root refuses, the nearest existing folder of the path below the
    // root is tried instead (a user's own folders on the volume that holds "/").
    bool ProbeDriveWritable(std::string_view path) const;

    // File-system name of the path's drive in upper case ("NTFS", "EXT4"); empty when unknown.
    std::string FileSystemName(std::string_view path) const;

    // True when the path lies on the drive that holds the operating system.
    bool IsWindowsDrive(std::string_view path) const;

    // Free space of a drive in whole KiB; -1 when it cannot be read.
    static std::int64_t FreeKiB(const platform::Volume& volume);

  private:
    // Creates and removes a new empty file in `folder`; never touches a file already there.
    bool probeFolder(const std::string& folder) const;

    const platform::Volumes& m_volumes;
    platform::FileSystem& m_fs;
    SettingsTable& m_settings;
};

}  // namespace ovelin::storage
