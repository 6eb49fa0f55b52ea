#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/aria2_command.h"
#include "download/job_runner.h"
#include "platform/file_system.h"

namespace ovelin::download {

// Where aria2 writes a job whose "File" is `file`: the named file inside the download folder, or,
// for an empty "File", the folder with an empty name (aria2 then names the file after the address).
// Nothing when "File" would leave the folder or gives aria2 no usable name (see JoinTargetPath and
// ResolveAria2Output).
std::optional<Aria2Output> ResolveJobOutput(std::string_view downloadDir, std::string_view file,
                                            const platform::FileSystem& fs);

// The file a finished aria2 run wrote, read from the "path/URI" column of its summary:
//
//   Download Results:
//   gid   |stat|avg speed  |path/URI
//   ======+====+===========+=======================================================
//   c8ea39|OK  |    10MiB/s|/tmp/dl//f.bin
//
// Only a path directly inside `directory` (the --dir given, ending with its separator) counts, so
// that nothing outside the download folder is ever started or deleted. Nothing without a summary.
std::optional<std::string> SummaryPath(std::string_view output, const std::string& directory, char separator);

// aria2's own verdict on one download: the "stat" column of its summary.
enum class Aria2Stat {
    Ok,          // "OK": the download completed
    Error,       // "ERR": it failed
    InProgress,  // "INPR": it was stopped before the end (its control file keeps the state)
    Removed,     // "RM": it was removed (through the RPC interface)
};

// One row of aria2's "Download Results:" table.
struct Aria2ResultRow {
    std::string gid;  // the first six hex digits of aria2's download id
    Aria2Stat stat = Aria2Stat::Error;
    std::string speed;  // the average speed as printed, blanks removed ("10MiB/s", "n/a")
    std::string path;   // the file, or the address while no file was known; may hold anything

    bool operator==(const Aria2ResultRow&) const = default;
};

// The rows of the summary aria2 prints when it ends (aria2c 1.36.0, on Linux and on Windows):
//
//   Download Results:
//   gid   |stat|avg speed  |path/URI
//   ======+====+===========+=======================================================
//   c8ea39|OK  |    10MiB/s|/tmp/dl//f.bin
//   7946bf|ERR |       0B/s|/tmp/dl//(OK):download completed.iso
//
//   Status Legend:
//   (OK):download completed.
//   (ERR):error occurred.
//
// The title and the heading are whole lines of their own, the rule is "======+====+===========+"
// followed by '='s, and the rows follow it up to the first empty line (lines may end with "\r\n").
// A row is read by its columns: six lowercase hex digits, '|', the stat ("OK", "ERR", "INPR" or
// "RM", padded with blanks to four characters), '|', the speed (right-aligned, ending in "B/s", or
// "n/a"), '|', and the path: everything after the third bar, bars included, since it is a file name
// that the catalogue chose. Nothing is ever searched for inside a row, and the legend is not read:
// a name can hold any text, the legend's "(OK):download completed." included.
//
// Nothing (no verdict) unless the output holds exactly one such title, followed by the heading, the
// rule and rows that all read as rows: a name that holds a line break can add lines, never remove
// the real table, so any text that might be a second table or a broken row leaves no verdict.
std::optional<std::vector<Aria2ResultRow>> ReadDownloadResults(std::string_view output);

// A job succeeded only on aria2's own word: it exited with status 0 and its summary has exactly one
// row, this job's (one address per run, torrents and metalinks never followed), whose stat is "OK".
bool IsDownloadCompleted(const JobResult& result);

}  // namespace ovelin::download
