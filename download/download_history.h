#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/state_file.h"
#include "platform/file_system.h"

namespace ovelin::download {

enum class JobOutcome { Finished, Failed, Cancelled };
enum class ChecksumResult { NotChecked, Passed, Failed };

// One ended job, as the history keeps it.
struct HistoryRecord {
    std::string entryName;
    std::string address;
    std::string filePath;
    std::optional<std::uint64_t> size;  // bytes; unknown for a job that failed early
    ChecksumResult checksum = ChecksumResult::NotChecked;
    std::string time;  // when the job ended, UTC, "2026-12-13T07:05:09Z"
    JobOutcome outcome = JobOutcome::Finished;
    std::string cause;  // why a job failed or ended early, as the user was told; empty otherwise

    bool operator==(const HistoryRecord&) const = default;
};

// The words the history file and the command line use: "finished", "failed", "cancelled";
// "passed", "failed", "none".
std::string_view OutcomeName(JobOutcome outcome);
std::string_view ChecksumName(ChecksumResult checksum);

// `time` as UTC ISO-8601 to the second.
std::string UtcTimestamp(std::chrono::system_clock::time_point time);

// The record of every finished, failed and cancelled download, one JSON object a line in a file
// of the user's data folder, oldest first, private to the user. Records are only ever appended,
// one write each, so a crash can cut off at most the last line; a file that cannot be read
// completely is kept aside and a new one started with the records that could be read. Every
// change is made under the file's lock (StateFile), so that two running copies of the program
// never drop each other's records.
class DownloadHistory {
  public:
    // The newest record layout this program writes and reads; a record with a higher "v" comes
    // from a newer program.
    static constexpr int kVersion = 1;

    DownloadHistory(platform::FileSystem& fs, std::string path);

    // Reads the file (a missing one is an empty history) and makes sure records can be added.
    // Call once at start; the result says whether the user must be told.
    StateFileProblem open();

    const std::vector<HistoryRecord>& records() const { return m_records; }

    // Adds a record at the end of the file; false when it could not be written (the record is
    // still listed for this run).
    bool append(const HistoryRecord& record);

    // Removes the first record equal to `record` from the file as it is now, by rewriting it in
    // one step (records another copy of the program added meanwhile are kept, and listed from
    // then on); false when it was not there or the file could not be rewritten.
    bool remove(const HistoryRecord& record);

    const std::string& path() const { return m_file.path(); }

    // One line of the file for `record`, with its newline.
    static std::string toLine(const HistoryRecord& record);

  private:
    struct Parsed {
        std::vector<HistoryRecord> records;
        bool damaged = false;
    };
    static Parsed parse(std::string_view bytes);
    static std::string toText(const std::vector<HistoryRecord>& records);

    StateFile m_file;
    std::vector<HistoryRecord> m_records;
};

}  // namespace ovelin::download
