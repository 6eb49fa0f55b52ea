#pragma once

#include "download/job_target.h"
#include "platform/file_size_probe.h"
#include "platform/file_system.h"

namespace ovelin::download {

// What one attempt at a job keeps on disk beside its partial.

// Before aria2 starts: makes the target's folders (a failure shows in aria2's verdict), their paths
// in `target` rewritten as CreateDirectoryTree does (the partial's path stays), and settles
// what an earlier attempt left. A kept partial is continued only when the server still serves the
// file it began with (`served`, see IsSameServedFile); anything else there goes. The record of what
// the server says now is written beside the partial, so that it is there however the partial comes
// to be kept. True when aria2 continues a kept partial.
bool PrepareAttemptFiles(JobTarget& target, const platform::ServedFile& served, platform::FileSystem& fs);

// A continued partial that aria2 refused (the file was republished): it goes, and the record is
// written afresh for a download from the start.
void RestartAttemptFiles(const JobTarget& target, const platform::ServedFile& served,
                         platform::FileSystem& fs);

}  // namespace ovelin::download
