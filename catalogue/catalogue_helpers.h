#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::catalogue {

// Small helpers of the catalogue rules.

// Both sides compared with ASCII letters in capitals.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Without spaces, tabs, vertical tabs, CR and LF at both ends.
std::string_view trimBlanks(std::string_view text);

// Empty, or only half-width spaces and ideographic spaces (U+3000).
bool IsBlank(std::string_view text);

// Makes blanks and control bytes visible: bytes below 0x20, 0x7F and the backslash become C
// escapes (\t, \r, \n, \\, \xHH); every other byte is kept. For catalogue values shown on a
// line of text.
std::string escapeBytes(std::string_view text);

// The whole file; nothing when it cannot be read (missing, a folder).
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Replaces the whole file in one step (platform::WriteWholeFile), so a reader never sees half a
// file. False when the file could not be written.
bool writeFileReplacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ovelin::catalogue
