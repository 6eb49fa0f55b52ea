#include "platform/fake/fake_volumes.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii_case.h"

namespace ovelin::platform {

namespace {}  // namespace

Volume* FakeVolumes::find(char letter) {
    auto it = std::find_if(m_drives.begin(), m_drives.end(),
                           [&](const Volume& v) { return v.root[0] == AsciiUpper(letter); });
    return it == m_drives.end() ? nullptr : &*it;
}

void FakeVolumes::addDrive(char letter, DriveType type, std::string fileSystem,
                           std::optional<std::uint64_t> freeBytes, bool isSystemDrive) {
    std::lock_guard lock(m_mutex);
    Volume volume;
    volume.root = std::string{AsciiUpper(letter), ':', '\\'};
    volume.type = type;
    volume.fileSystem = std::move(fileSystem);
    volume.freeBytes = freeBytes;
    volume.totalBytes = freeBytes;
    volume.isSystemDrive = isSystemDrive;
    if (Volume* existing = find(letter)) {
        *existing = std::move(volume);
        return;
    }
    m_drives.push_back(std::move(volume));
    std::sort(m_drives.begin(), m_drives.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
}

void FakeVolumes::setFreeBytes(char letter, std::optional<std::uint64_t> freeBytes) {
    std::lock_guard lock(m_mutex);
    if (Volume* v = find(letter)) v->freeBytes = freeBytes;
}

void FakeVolumes::setType(char letter, DriveType type) {
    std::lock_guard lock(m_mutex);
    if (Volume* v = find(letter)) v->type = type;
}

void FakeVolumes::setFileSystem(char letter, std::string fileSystem) {
    std::lock_guard lock(m_mutex);
    if (Volume* v = find(letter)) v->fileSystem = std::move(fileSystem);
}

void FakeVolumes::setSystemDrive(char letter) {
    std::lock_guard lock(m_mutex);
    for (Volume& v : m_drives) v.isSystemDrive = v.root[0] == AsciiUpper(letter);
}

void FakeVolumes::removeDrive(char letter) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_drives, [&](const Volume& v) { return v.root[0] == AsciiUpper(letter); });
}

std::vector<Volume> FakeVolumes::list() const {
    std::lock_guard lock(m_mutex);
    return m_drives;
}

std::optional<Volume> FakeVolumes::volumeOf(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    if (path.empty()) return std::nullopt;
    for (const Volume& v : m_drives) {
        if (v.root[0] == AsciiUpper(path[0])) return v;
    }
    return std::nullopt;
}

}  // namespace ovelin::platform
