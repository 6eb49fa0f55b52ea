/*
 * Converts between the program's UTF-8 text and the UTF-16 that the wide Windows calls take, each
 * in two passes of the system converter: one measures, one fills a string of exactly that size.
 * FilePath builds on Widen to give the path form the wide file calls take, and ErrorText builds on
 * Narrow to return the system's message as UTF-8.
 */
#include "platform/win/wide_text.h"

#include <windows.h>

#include <limits>

namespace ovelin::platform::win {

namespace {

// The classic limit of a path (MAX_PATH) less the room CreateDirectoryW keeps for an 8.3 name.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// The system calls count in int, so a longer text is cut to INT_MAX units instead of wrapping to a
// negative count.
int clampedSize(std::size_t size) {
    return size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                            : static_cast<int>(size);
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    // A length of 0 would make the system call fail, so empty input returns at once.
    if (utf8.empty()) return {};
    const int size = clampedSize(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    // A failed measure gives an empty string, never a partial one.
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = clampedSize(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::wstring FilePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    // Below 248 units the path goes out as it is, and so does one already in the "\\?\" form.
    if (wide.size() < kShortPathLimit || wide.starts_with(L"\\\\?\\")) return wide;
    // The "\\?\" form is taken literally by the system: resolve "." and ".." first.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // A length at or above `needed` means the path changed between the two calls, and the
    // unresolved path is kept.
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    // "C:\a" becomes "\\?\C:\a" and "\\server\share" becomes "\\?\UNC\server\share". A device path
    // ("\\.\") stays as it is.
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\.\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return wide;
}

std::string ErrorText(unsigned long error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A number without a message gives text such as "error 1234".
    if (text.empty()) return "error " + std::to_string(error);
    return Narrow(text);
}

}  // namespace ovelin::platform::win
