/*
 * Small text and file helpers for the catalogue rules. They compare ignoring ASCII case, trim
 * ASCII blanks, test for half-width or ideographic blank text, and escape control bytes for
 * display. Whole files are read and written through the platform layer after the std::filesystem
 * path is turned into a UTF-8 string.
 */
#include "catalogue/catalogue_helpers.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace ovelin::catalogue {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\n';
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Strings of different lengths are unequal at once, which also skips the byte loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (platform::AsciiUpper(a[i]) != platform::AsciiUpper(b[i])) return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view text) {
    // U+3000 encoded as UTF-8. Unlike trimBlanks, this test treats tabs, CR and LF as non-blank,
    // while it accepts the ideographic space.
    constexpr std::string_view ideographicSpace = "\xE3\x80\x80";
    while (!text.empty()) {
        if (text.front() == ' ') {
            text.remove_prefix(1);
        } else if (text.starts_with(ideographicSpace)) {
            text.remove_prefix(ideographicSpace.size());
        } else {
            return false;
        }
    }
    return true;
}

std::string escapeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Reading each byte as unsigned char keeps bytes from 0x80 up out of the below-0x20 test, so
    // UTF-8 sequences are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // The buffer holds the four characters of "\xHH" plus the terminating NUL. For
                    // example, byte 0x01 becomes "\x01".
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

namespace {

// Paths are UTF-8 inside the program's platform layer (on Windows a path's native form is UTF-16).
std::string utf8Path(const std::filesystem::path& path) {
    // u8string yields char8_t text, which is copied byte for byte into a plain std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    return platform::ReadWholeFile(utf8Path(path));
}

bool writeFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    return platform::WriteWholeFile(utf8Path(path), bytes, platform::NewFileAccess::Shared);
}

}  // namespace ovelin::catalogue
