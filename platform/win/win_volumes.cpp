/*
 * Describes drive letters: each drive's type, file-system name, free and total space, and whether
 * it holds the Windows directory. list walks the GetLogicalDrives bitmask, while volumeOf reduces
 * a path to its drive letter, first qualifying a path with no letter against the current drive,
 * then checks that one bit. Both pass each letter to the shared describe helper and hold a
 * QuietErrors for the whole probe.
 */
#include "platform/win/win_volumes.h"

#include <windows.h>

#include "platform/ascii_case.h"
#include "platform/win/wide_text.h"

namespace ovelin::platform {

namespace {

// No critical-error box ("there is no disk in the drive") for a question asked in passing.
class QuietErrors {
  public:
    // The error mode belongs to this thread only; the previous mode is saved here and restored by
    // the destructor.
    QuietErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_previous); }
    ~QuietErrors() { ::SetThreadErrorMode(m_previous, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    DWORD m_previous = 0;
};

char windowsDriveLetter() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return '\0';
    // A non-ASCII first unit becomes 0 rather than being cut down to a byte that could read as a
    // letter.
    return AsciiUpper(static_cast<char>(buffer[0] < 128 ? buffer[0] : 0));
}

// Nothing when the letter is (no longer) a drive.
std::optional<Volume> describe(char letter, char windowsDrive) {
    // The trailing backslash is needed: these calls take a root directory, not a bare "C:".
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    Volume volume;
    volume.root = std::string{letter, ':', '\\'};
    switch (::GetDriveTypeW(root)) {
        case DRIVE_NO_ROOT_DIR:
        case DRIVE_UNKNOWN:
            return std::nullopt;
        case DRIVE_FIXED:
            volume.type = DriveType::Fixed;
            break;
        case DRIVE_REMOVABLE:
            volume.type = DriveType::Removable;
            break;
        // Remote, optical and RAM drives all map to Other.
        default:
            volume.type = DriveType::Other;
    }
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        volume.fileSystem = AsciiUpper(win::Narrow(fileSystem));
    ULARGE_INTEGER available{}, total{};
    // The first figure is what this user may use, which quotas can make smaller than the drive's
    // total free space.
    if (::GetDiskFreeSpaceExW(root, &available, &total, nullptr)) {
        volume.freeBytes = available.QuadPart;
        volume.totalBytes = total.QuadPart;
    }
    // When the Windows drive is unknown ('\0'), no drive is marked as the system drive.
    volume.isSystemDrive = letter == windowsDrive;
    return volume;
}

}  // namespace

std::vector<Volume> WinVolumes::list() const {
    QuietErrors quiet;
    const DWORD drives = ::GetLogicalDrives();
    const char windowsDrive = windowsDriveLetter();
    std::vector<Volume> result;
    for (int i = 0; i < 26; ++i) {
        // Bit i stands for letter 'A' + i: a mask of 0x0C gives C: and D:.
        if ((drives & (1u << i)) == 0) continue;
        if (auto volume = describe(static_cast<char>('A' + i), windowsDrive))
            result.push_back(std::move(*volume));
    }
    return result;
}

std::optional<Volume> WinVolumes::volumeOf(std::string_view path) const {
    // An embedded zero would end the path early in the wide calls.
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::string full(path);
    if (full.size() < 2 || full[1] != ':') {
        // A relative path, or one from the root of the current drive ("\\folder").
        if (full.starts_with("\\\\") || full.starts_with("//")) return std::nullopt;
        const std::wstring wide = win::Widen(full);
        const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (needed == 0) return std::nullopt;
        std::wstring qualified(needed, L'\0');
        if (::GetFullPathNameW(wide.c_str(), needed, qualified.data(), nullptr) == 0) return std::nullopt;
        if (qualified.size() < 2 || qualified[1] != L':') return std::nullopt;
        // Only the drive letter and colon of the qualified path are kept: "folder\x" under
        // "D:\work" becomes "D:".
        full.assign(1, static_cast<char>(qualified[0] < 128 ? qualified[0] : 0));
        full += ':';
    }
    // A lower-case letter is accepted: "d:\x" gives 'D'.
    const char letter = AsciiUpper(full[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    QuietErrors quiet;
    if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0) return std::nullopt;
    return describe(letter, windowsDriveLetter());
}

}  // namespace ovelin::platform
