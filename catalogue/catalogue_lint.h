#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelin::catalogue {

// One problem of a catalogue, with the section and key it concerns (key may be empty).
struct LintFinding {
    std::string section;
    std::string key;
    std::string message;
};

// Lints a catalogue document (its bytes as stored) for the mistakes authors make: a missing
// or unknown service state, no category list, categories without entries and entries without
// a category, unknown icons, missing or unusable addresses and checksums, file values that would
// leave the download folder, names unfit for the icon cache, values the reader cuts short, and
// duplicate sections or keys (the reader sees only the first).
std::vector<LintFinding> LintCatalogue(std::string_view bytes);

// "[section] key: message" (or "[section]: message" without a key, or the message alone for the
// whole document).
std::string FormatFinding(const LintFinding& finding);

}  // namespace ovelin::catalogue
