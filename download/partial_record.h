#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_size_probe.h"

namespace ovelin::download {

// A kept partial (a temporary file with aria2's control file beside it) says nothing about which
// release of the served file it began with: aria2 continues any partial of the right length. So
// the program writes, beside the control file, what the server said about the file when the
// partial was begun, and continues the partial only when the server still says the same.

// The record beside the partial at `partialPath`.
std::string PartialRecordPath(std::string_view partialPath);

// The record's text: "size=", "etag=" and "last-modified=" lines.
std::string PartialRecordText(const platform::ServedFile& served);
// Nothing for a text that is not such a record (empty, damaged, from elsewhere).
std::optional<platform::ServedFile> ParsePartialRecord(std::string_view text);

// The rule: the partial is continued only when the server states a size and at least one
// validator (ETag or Last-Modified) now and did so when it began, and the size, the ETag and the
// Last-Modified are all the same (a validator the server sends neither time counts as the same).
// A server that gives neither validator, or no size, starts the download afresh each time.
bool IsSameServedFile(const platform::ServedFile& recorded, const platform::ServedFile& now);

// What a kept partial is worth for the next attempt, by what the server said then and says now.
enum class KeptPartial {
    Same,           // the server names the same file (IsSameServedFile): it is continued
    Changed,        // another size or other validators, or no record: it can only go
    Unconfirmed,    // the server gives no validators, now or then; the catalogue's checksum will
                    // tell once the file is complete, so it is continued
    Unconfirmable,  // ... and there is no checksum either: it goes, and the user is told why
    Unanswered,     // the size check got no answer although the server gave a size when the
                    // partial began: an outage says nothing about the file, the partial stays
};

// `recorded`: the record beside the partial (nothing when it is missing or damaged); `asked`: the
// size was asked for this attempt (else `now` is empty); `hasChecksum`: the catalogue gives one.
KeptPartial JudgeKeptPartial(const std::optional<platform::ServedFile>& recorded,
                             const platform::ServedFile& now, bool asked, bool hasChecksum);

}  // namespace ovelin::download
