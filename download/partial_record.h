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

}  // namespace ovelin::download
