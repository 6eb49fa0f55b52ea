#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/aria2_command.h"
#include "download/download_job.h"
#include "platform/file_system.h"
#include "platform/volumes.h"

namespace ovelin::download {

// Where one job's file goes, settled before anything is written.
struct JobTarget {
    std::string folder;   // the download folder: aria2's working folder
    std::string path;     // the file as it is published, once complete and verified
    std::string partial;  // where aria2 writes it meanwhile: the temporary name beside `path`
    Aria2Output output;   // `partial` as aria2's --dir and -o
};

// A target an earlier job of the same request has taken, and that job's entry.
struct TakenTarget {
    std::string path;
    std::string entryName;
};

// The files a job writes at and beside `target`: the target itself, then the temporary name aria2
// writes, its control file and the record beside them.
std::vector<std::string> JobFileNames(std::string_view target);

// Whether two paths name one file: names that differ only in letter case are one file where the
// separator is '\\'.
bool IsSamePath(std::string_view a, std::string_view b, char separator);

// What CheckJobTarget found.
struct TargetCheck {
    // The job's file, once its name and place are settled.
    std::optional<JobTarget> target;
    // Why the job cannot run; empty when it can. Without a target this is the whole message; with
    // one, the target is known but unusable, and this is the cause line ("原因: ...") shown below
    // the download's failure wording.
    std::string failure;
};

// The checks of a job's target, before its download starts. The target stays inside `folder`
// whatever the catalogue says, and is where aria2 really writes it (a name of quotes only, or a
// path too long for the platform, would otherwise send it elsewhere). An empty "File" takes the
// name aria2 would give the file after the address, settled here so that it is handed to aria2
// and every check applies to it too. Two jobs of one request never share a target: the later one
// would replace (or, while it runs, be started in place of) the earlier one's finished file. Nor
// does one job's target name another's temporary or control file ("x.bin.part" beside "x.bin"):
// the later job's leftover step would delete the earlier one's finished file, or its publishing
// would replace the file the other writes. Names that differ only in letter case are one file
// where the separator is '\\'. Reads the file system, changes nothing.
TargetCheck CheckJobTarget(const DownloadJob& job, const std::string& folder, const platform::FileSystem& fs,
                           const std::vector<TakenTarget>& taken);

// The cause line ("原因: ...") when a file of `size` bytes cannot fit on the volume of the target's
// folder beside what a kept partial already holds (aria2 continues it, so that part is not needed
// again). Nothing when it fits, or when the size or the free space is unknown: aria2 then finds out
// by itself.
std::optional<std::string> SpaceShortage(std::optional<std::uint64_t> size, const JobTarget& target,
                                         const platform::Volumes& volumes, const platform::FileSystem& fs);

}  // namespace ovelin::download
