#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/volumes.h"

namespace ovelin::platform {

// Drive letters for the Windows rules: drives are listed in letter order, and the drive of a path
// is found by the path's first character, as those rules read a drive.
class FakeVolumes : public Volumes {
  public:
    // Adds (or replaces) drive `letter` with root "X:\\".
    void addDrive(char letter, DriveType type, std::string fileSystem, std::optional<std::uint64_t> freeBytes,
                  bool isSystemDrive = false);
    void setFreeBytes(char letter, std::optional<std::uint64_t> freeBytes);
    void setType(char letter, DriveType type);
    void setFileSystem(char letter, std::string fileSystem);
    void setSystemDrive(char letter);
    void removeDrive(char letter);

    std::vector<Volume> list() const override;
    std::optional<Volume> volumeOf(std::string_view path) const override;

  private:
    Volume* find(char letter);

    mutable std::mutex m_mutex;
    std::vector<Volume> m_drives;  // kept in letter order
};

}  // namespace ovelin::platform
