#pragma once

#include "download/job_target.h"
#include "download/partial_record.h"
#include "platform/file_size_probe.h"
#include "platform/file_system.h"

namespace ovelin::download {

// What one attempt at a job keeps on disk beside its partial.

// How an attempt begins with what an earlier one left at its partial.
enum class AttemptStart {
    Fresh,          // nothing of use was there: the download begins at the first byte
    Continued,      // the server names the file the kept partial began with: aria2 continues it
    Unconfirmed,    // the server cannot name it, the catalogue's checksum will: aria2 continues it
    Unconfirmable,  // neither can tell: the partial went and the download begins afresh
    Unanswered,     // the size check got no answer: the partial stays untouched and nothing starts
};

// Before aria2 starts: makes the target's folders (a failure shows in aria2's verdict), their paths
// in `target` rewritten as CreateDirectoryTree does (the partial's path stays), and settles
// what an earlier attempt left (see PrepareLeftover and JudgeKeptPartial); `sizeAsked`: `served` is
// the size check's answer of this attempt. Except when Unanswered, the record of what the server
// says now is written beside the partial, so that it is there however the partial comes to be kept.
AttemptStart PrepareAttemptFiles(JobTarget& target, const platform::ServedFile& served, bool sizeAsked,
                                 bool hasChecksum, platform::FileSystem& fs);

// A continued partial that aria2 refused (the file was republished) or whose finished file did not
// match the checksum: it goes, and the record is written afresh for a download from the start.
void RestartAttemptFiles(const JobTarget& target, const platform::ServedFile& served,
                         platform::FileSystem& fs);

}  // namespace ovelin::download
