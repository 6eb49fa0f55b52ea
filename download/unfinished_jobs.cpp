/*
 * Keeps the list of unfinished downloads in a versioned JSON file. parse() turns the file's bytes
 * into jobs plus a damaged flag, toText() writes jobs back, and putInto() replaces a job that has
 * the same target path instead of adding a second one. open() fills this run's list through
 * StateFile. put() and remove() first change that list, then apply the same single change inside
 * StateFile::change to what the file holds at that moment, so jobs written there by another
 * running copy survive.
 */
#include "download/unfinished_jobs.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "download/record_fields.h"

namespace ovelin::download {

namespace {

using Json = nlohmann::ordered_json;

// The one table that both ReasonName and parseJob use, so the words written and the words read
// always match.
constexpr std::pair<UnfinishedReason, std::string_view> kReasons[] = {
    {UnfinishedReason::Paused, "paused"},
    {UnfinishedReason::Cancelled, "cancelled"},
    {UnfinishedReason::Interrupted, "interrupted"}};

std::optional<UnfinishedJob> parseJob(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    UnfinishedJob job;
    std::string reason;
    // If any of the seven ReadTextMember calls fails, the whole job is rejected, and parse() then
    // marks the file damaged.
    if (!ReadTextMember(object, "entry", job.entryName) || !ReadTextMember(object, "address", job.address) ||
        !ReadTextMember(object, "target", job.targetPath) ||
        !ReadTextMember(object, "partial", job.partialPath) || !ReadTextMember(object, "md5", job.md5) ||
        !ReadTextMember(object, "reason", reason) || !ReadTextMember(object, "folder", job.folder)) {
        return std::nullopt;
    }
    // Without an address and a target there is nothing to continue.
    if (job.address.empty() || job.targetPath.empty()) return std::nullopt;
    // An empty partial path is read as the target itself, the case where aria2 writes straight to
    // the target.
    if (job.partialPath.empty()) job.partialPath = job.targetPath;
    // A reason word that is not in kReasons rejects the job; no default reason is assumed.
    const std::optional<UnfinishedReason> known = ValueOf(kReasons, reason);
    if (!known) return std::nullopt;
    job.reason = *known;
    return job;
}

// Adds `job`, or replaces the job with the same target path.
void putInto(std::vector<UnfinishedJob>& jobs, const UnfinishedJob& job) {
    // Compares by exact string equality, so paths that differ only in letter case or separator
    // count as two different jobs.
    const auto same = std::find_if(jobs.begin(), jobs.end(), [&](const UnfinishedJob& known) {
        return known.targetPath == job.targetPath;
    });
    if (same != jobs.end()) {
        *same = job;
    } else {
        jobs.push_back(job);
    }
}

struct Parsed {
    std::vector<UnfinishedJob> jobs;
    bool damaged = false;
};

// {"version":1,"jobs":[{"entry":...,"address":...,"target":...,"partial":...,"md5":...,
// "reason":"paused|cancelled|interrupted","folder":...}, ...]}. Unknown members are ignored, so a later
// layout that only adds members keeps version 1. A job that cannot be read marks the file damaged; the others
// are kept.
Parsed parse(std::string_view bytes) {
    Parsed parsed;
    // An empty or whitespace-only file is an empty list, not a damaged one.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) return parsed;
    // With exceptions off, invalid JSON yields a discarded value that is not an object. Both
    // iterators are then end(), and the check below marks the file damaged.
    const Json document = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    const auto version = document.is_object() ? document.find("version") : document.end();
    const auto jobs = document.is_object() ? document.find("jobs") : document.end();
    // The version must be an integer from 1 to kVersion. A newer layout counts as damaged, so
    // put() and remove() never rewrite it.
    if (version == document.end() || !version->is_number_integer() || version->get<long long>() < 1 ||
        version->get<long long>() > UnfinishedJobs::kVersion || jobs == document.end() || !jobs->is_array()) {
        parsed.damaged = true;
        return parsed;
    }
    // An unreadable job only sets damaged; the readable jobs around it are still returned.
    for (const Json& item : *jobs) {
        if (std::optional<UnfinishedJob> job = parseJob(item)) {
            parsed.jobs.push_back(std::move(*job));
        } else {
            parsed.damaged = true;
        }
    }
    return parsed;
}

std::string toText(const std::vector<UnfinishedJob>& jobs) {
    Json list = Json::array();
    for (const UnfinishedJob& job : jobs) {
        list.push_back(Json{{"entry", job.entryName},
                            {"address", job.address},
                            {"target", job.targetPath},
                            {"partial", job.partialPath},
                            {"md5", job.md5},
                            {"reason", ReasonName(job.reason)},
                            {"folder", job.folder}});
    }
    const Json document{{"version", UnfinishedJobs::kVersion}, {"jobs", std::move(list)}};
    // Indents by two spaces, keeps non-ASCII text as UTF-8, and replaces invalid UTF-8 instead of
    // throwing.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string_view ReasonName(UnfinishedReason reason) {
    return WordOf(kReasons, reason);
}

UnfinishedJobs::UnfinishedJobs(platform::FileSystem& fs, std::string path) : m_file(fs, std::move(path)) {}

StateFileProblem UnfinishedJobs::open() {
    // m_jobs is set only inside the reader callback, so it is cleared here rather than carrying
    // over from before.
    m_jobs.clear();
    return m_file.open(
        [this](std::string_view bytes) {
            Parsed parsed = parse(bytes);
            m_jobs = std::move(parsed.jobs);
            return parsed.damaged ? StateFile::Reading::Damaged : StateFile::Reading::Whole;
        },
        [this] { return toText(m_jobs); });
}

bool UnfinishedJobs::put(const UnfinishedJob& job) {
    // This run's list changes even when the file write fails. That is why put() can return false
    // while jobs() still holds the job.
    putInto(m_jobs, job);
    return m_file.change([&](std::string_view bytes) -> std::optional<std::string> {
        Parsed current = parse(bytes);
        // Damaged since it was opened: rewriting would drop what could not be read.
        if (current.damaged) return std::nullopt;
        // The job is applied to the file's current contents, not to m_jobs, so jobs this run never
        // saw are written back unchanged.
        putInto(current.jobs, job);
        return toText(current.jobs);
    });
}

bool UnfinishedJobs::remove(std::string_view targetPath) {
    const auto sameTarget = [&](const UnfinishedJob& job) { return job.targetPath == targetPath; };
    const bool listed = std::erase_if(m_jobs, sameTarget) > 0;
    bool readable = false;
    bool inFile = false;
    // The callback records what it found for the return below. Suppose another copy already
    // removed the job: listed is true, readable is true and inFile is false, so the result is
    // true. With a damaged file, readable is false and no rewrite happens, so the result is false.
    const bool written = m_file.change([&](std::string_view bytes) -> std::optional<std::string> {
        Parsed current = parse(bytes);
        readable = !current.damaged;
        inFile = readable && std::erase_if(current.jobs, sameTarget) > 0;
        if (!inFile) return std::nullopt;
        return toText(current.jobs);
    });
    // Gone from the file already (another copy of the program finished it): nothing to write.
    return written || (listed && readable && !inFile);
}

}  // namespace ovelin::download
