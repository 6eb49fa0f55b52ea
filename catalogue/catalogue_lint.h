#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelin::catalogue {

// How much a finding matters: a problem breaks something for users, a warning is a catalogue that
// works but shows something other than its entries, a note says how a deliberate choice is read.
enum class LintSeverity { Problem, Warning, Note };

// One finding about a catalogue, with the section and key it concerns (key may be empty).
struct LintFinding {
    std::string section;
    std::string key;
    std::string message;
    LintSeverity severity = LintSeverity::Problem;
};

// Lints a catalogue document (its bytes as stored) for the mistakes authors make: a text the
// reader cannot take (empty, UTF-16, binary), a missing or unknown service state, no category
// list, entries without a category, unknown icons, missing or unusable addresses and
// checksums, file values that would leave the download folder, names unfit for the icon cache,
// values the reader cuts short, control bytes in values, and duplicate sections or keys (the
// reader sees only the first). Warnings: a state of maintenance or withdrawal. Notes: a GBK
// file, a category without entries, an empty file name.
std::vector<LintFinding> LintCatalogue(std::string_view bytes);

// "[section] key: message" (or "[section]: message" without a key, or the message alone for the
// whole document); warnings and notes say so before the message ("warning: ", "note: ").
std::string FormatFinding(const LintFinding& finding);

// True when a finding is a problem or a warning (the check then fails); notes alone pass.
bool FailsCheck(const std::vector<LintFinding>& findings);

}  // namespace ovelin::catalogue
