#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace ovelin::download {

// The aria2 copy in the work folder is written as "KwuAria2c.exe"; the process is looked up as
// "Kwuaria2c.exe", names being compared without regard to case.
inline constexpr std::string_view kAria2FileName = "KwuAria2c.exe";
inline constexpr std::string_view kAria2ProcessName = "Kwuaria2c.exe";
// aria2's exit status when it was asked to stop (SIGTERM, SIGINT) before the download was done;
// it has then saved its control file, so the partial can be continued.
inline constexpr int kAria2StoppedStatus = 7;
// aria2 logs this when a continued partial's control file records another total length than the
// server now serves (the file was republished): that partial can never be finished.
inline constexpr std::string_view kTotalLengthMismatch = "total length mismatch";
// aria2's control file beside a partial target: the target's name followed by this.
inline constexpr std::string_view kControlFileSuffix = ".aria2";
// A download runs under a temporary name beside its target, the target's name followed by this,
// and takes the target's name only once complete and verified: a finished good file is never
// destroyed by an attempt that does not finish, and an unchecked file never bears its name.
inline constexpr std::string_view kPartialSuffix = ".part";
// The record of what the server said about the file when a partial began, beside its control file.
inline constexpr std::string_view kPartialRecordSuffix = ".aria2.source";

// Folder given with --dir: the qualified target cut after its last separator (which stays).
// Empty when the target cannot be qualified (longer than the platform's path limit).
std::string OutputDirectory(std::string_view targetPath, const platform::FileSystem& fs);

// Where aria2 writes a job's file: its --dir and -o values.
struct Aria2Output {
    std::string directory;  // ends with the separator
    std::string name;

    std::string path() const { return directory + name; }
};

// The folder and name aria2 will really get for a target. Nothing when the target is too long to
// be qualified, or when the name left after removing double quotes is empty, "." or "..": aria2
// given an empty --dir writes into its working folder, and an empty -o makes it choose a name.
std::optional<Aria2Output> ResolveAria2Output(std::string_view targetPath, const platform::FileSystem& fs);

// What the user's settings ask of aria2. The defaults give the arguments the program always gave.
struct Aria2Options {
    int connections = 16;         // to one server, 1 to 16 (-x)
    std::int64_t speedLimit = 0;  // bytes a second for the whole download; 0: none
    std::string proxy;            // "http://host:port", without credentials; empty: none given
    std::string proxyUser;        // given with the proxy; its password never goes on the command line
    std::string noProxy;          // hosts reached directly all the same (comma-separated)
};

// The aria2 arguments for one job, each option its own argument, in the order aria2 parses them.
// Certificates are checked (no --check-certificate=false), and a torrent or metalink answer is
// saved as a file, never followed. No checksum goes to aria2: the program checks the finished
// file itself, much faster. With 16 connections a file is split into 256 pieces, fetched over up
// to 16 connections; with fewer, into as many pieces as connections, so that a server sees no
// more than that many.
std::vector<std::string> BuildAria2Arguments(const Aria2Output& output, std::string_view url,
                                             const Aria2Options& options = {});

// What an earlier attempt left at the target. Only aria2's own partial, a target of more than
// 4096 KiB with its control file and the program's record beside it, is kept for -c to continue:
// aria2 then fetches only the pieces its control file lacks. Anything else the program wrote (a
// partial of an older release, a small partial, a control file without its target: the program's
// record is beside them) is deleted before the start, so that aria2 never appends to or keeps bytes
// of another file. A file without that record is not the program's and stays; a job never gets
// here with one (TargetOwner::claim refuses it). Returns true when the partial was kept.
bool PrepareLeftover(std::string_view targetPath, platform::FileSystem& fs);

// Deletes a job's file, its control file and the record beside them (a failed or rejected download).
void RemoveJobFiles(std::string_view targetPath, platform::FileSystem& fs);

// aria2's verdict on a job is read from its summary: IsDownloadCompleted (aria2_summary.h).
// aria2 refused to continue a partial because the served file's length changed.
bool IsTotalLengthMismatch(std::string_view output);

// Output bytes are taken up to the first zero byte of each chunk.
std::string_view CutAtZero(std::string_view chunk);

// Case-insensitive (ASCII) search; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace ovelin::download
