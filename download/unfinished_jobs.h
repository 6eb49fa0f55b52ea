#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "download/state_file.h"
#include "platform/file_system.h"

namespace ovelin::download {

enum class UnfinishedReason { Paused, Cancelled, Interrupted };

// A download that ended before its file was complete, with what continuing it needs. aria2
// continues a partial file from its control file (partialPath + ".aria2") when it is run again
// with the same address and target.
struct UnfinishedJob {
    std::string entryName;
    std::string address;
    std::string targetPath;   // where the finished file goes
    std::string partialPath;  // what aria2 has written so far (often the same as targetPath)
    std::string md5;          // the expected checksum, empty when the entry has none
    UnfinishedReason reason = UnfinishedReason::Interrupted;
    std::string folder{};  // the download folder the job ran in; empty: unknown (an older file)

    bool operator==(const UnfinishedJob&) const = default;
};

// "paused", "cancelled", "interrupted".
std::string_view ReasonName(UnfinishedReason reason);

// The unfinished downloads, remembered across restarts in a small JSON file of the work folder,
// private to the user. Every change is made job by job under the file's lock (StateFile): the
// file is read again, the one job added, replaced or removed in what it holds now, and the file
// rewritten in one step, so that the jobs another running copy of the program keeps there stay.
// This run's list holds what the file held at start and this run's own changes. A file that
// cannot be read completely (damaged, from a newer version, unreadable) or cannot be written is
// kept aside and a new one started with the jobs that could be read. The partial files themselves
// are never touched here.
class UnfinishedJobs {
  public:
    // The newest file layout this program writes and reads.
    static constexpr int kVersion = 1;

    UnfinishedJobs(platform::FileSystem& fs, std::string path);

    // Reads the file (a missing one is an empty list); call once at start.
    StateFileProblem open();

    const std::vector<UnfinishedJob>& jobs() const { return m_jobs; }

    // Adds `job`, or replaces the job with the same target path; false when the file could not be
    // written (the list still holds it for this run).
    bool put(const UnfinishedJob& job);
    // Forgets the job with this target path (finished, or given up); false when neither this run's
    // list nor the file held one, or the file could not be written.
    bool remove(std::string_view targetPath);

    const std::string& path() const { return m_file.path(); }

  private:
    StateFile m_file;
    std::vector<UnfinishedJob> m_jobs;
};

}  // namespace ovelin::download
