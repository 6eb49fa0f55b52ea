#include "download/download_history.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "download/record_fields.h"

namespace ovelin::download {

namespace {

// Written with the members in a fixed, readable order; read into the plain (sorted) form, which
// is faster to build.
using Json = nlohmann::ordered_json;
using ReadJson = nlohmann::json;

constexpr std::pair<JobOutcome, std::string_view> kOutcomes[] = {
    {JobOutcome::Finished, "finished"}, {JobOutcome::Failed, "failed"}, {JobOutcome::Cancelled, "cancelled"}};
constexpr std::pair<ChecksumResult, std::string_view> kChecksums[] = {{ChecksumResult::NotChecked, "none"},
                                                                      {ChecksumResult::Passed, "passed"},
                                                                      {ChecksumResult::Failed, "failed"}};

// One line of the file: a record of this layout or an older one, or nothing.
std::optional<HistoryRecord> parseLine(std::string_view line) {
    const ReadJson object = ReadJson::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return std::nullopt;
    const auto version = object.find("v");
    if (version == object.end() || !version->is_number_integer()) return std::nullopt;
    const auto v = version->get<long long>();
    if (v < 1 || v > DownloadHistory::kVersion) return std::nullopt;

    HistoryRecord record;
    std::string outcome;
    std::string checksum;
    if (!ReadTextMember(object, "entry", record.entryName) ||
        !ReadTextMember(object, "address", record.address) ||
        !ReadTextMember(object, "file", record.filePath) || !ReadTextMember(object, "time", record.time) ||
        !ReadTextMember(object, "outcome", outcome) || !ReadTextMember(object, "checksum", checksum) ||
        !ReadTextMember(object, "cause", record.cause)) {
        return std::nullopt;
    }
    const auto outcomeValue = ValueOf(kOutcomes, outcome);
    if (!outcomeValue) return std::nullopt;
    record.outcome = *outcomeValue;
    if (!checksum.empty()) {
        const auto checksumValue = ValueOf(kChecksums, checksum);
        if (!checksumValue) return std::nullopt;
        record.checksum = *checksumValue;
    }
    if (const auto size = object.find("size"); size != object.end() && !size->is_null()) {
        if (!size->is_number_unsigned()) return std::nullopt;
        record.size = size->get<std::uint64_t>();
    }
    return record;
}

}  // namespace

std::string_view OutcomeName(JobOutcome outcome) {
    return WordOf(kOutcomes, outcome);
}

std::string_view ChecksumName(ChecksumResult checksum) {
    return WordOf(kChecksums, checksum);
}

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(time - day)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

DownloadHistory::DownloadHistory(platform::FileSystem& fs, std::string path) : m_file(fs, std::move(path)) {}

std::string DownloadHistory::toLine(const HistoryRecord& record) {
    Json object;
    object["v"] = kVersion;
    object["time"] = record.time;
    object["outcome"] = OutcomeName(record.outcome);
    object["entry"] = record.entryName;
    object["address"] = record.address;
    object["file"] = record.filePath;
    object["size"] = record.size ? Json(*record.size) : Json(nullptr);
    object["checksum"] = ChecksumName(record.checksum);
    object["cause"] = record.cause;
    // Text that is not UTF-8 is written with replacement characters rather than refused, so that
    // one odd name never costs the whole record.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string DownloadHistory::toText(const std::vector<HistoryRecord>& records) {
    std::string text;
    for (const HistoryRecord& record : records) text += toLine(record);
    return text;
}

// JSON lines: one record a line, each {"v":1,"time":...,"outcome":...,"entry":...,"address":...,
// "file":...,"size":N|null,"checksum":"none|passed|failed","cause":...}. Unknown members are
// ignored; a line that is not such a record (a cut-off last line included) marks the file damaged.
DownloadHistory::Parsed DownloadHistory::parse(std::string_view bytes) {
    Parsed parsed;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (std::optional<HistoryRecord> record = parseLine(line)) {
            parsed.records.push_back(std::move(*record));
        } else {
            parsed.damaged = true;
        }
    }
    return parsed;
}

StateFileProblem DownloadHistory::open() {
    m_records.clear();
    return m_file.open(
        [this](std::string_view bytes) {
            Parsed parsed = parse(bytes);
            m_records = std::move(parsed.records);
            if (parsed.damaged) return StateFile::Reading::Damaged;
            // A whole last record without its newline: the next record must not join its line.
            return !bytes.empty() && !bytes.ends_with('\n') ? StateFile::Reading::WholeToRewrite
                                                            : StateFile::Reading::Whole;
        },
        [this] { return toText(m_records); });
}

bool DownloadHistory::append(const HistoryRecord& record) {
    m_records.push_back(record);
    return m_file.append(toLine(record));
}

bool DownloadHistory::remove(const HistoryRecord& record) {
    std::vector<HistoryRecord> kept;
    const bool removed = m_file.change([&](std::string_view bytes) -> std::optional<std::string> {
        Parsed current = parse(bytes);
        // Damaged since it was opened: rewriting would drop what could not be read.
        if (current.damaged) return std::nullopt;
        const auto found = std::find(current.records.begin(), current.records.end(), record);
        if (found == current.records.end()) return std::nullopt;
        current.records.erase(found);
        kept = std::move(current.records);
        return toText(kept);
    });
    // The file as it is now, records another copy of the program added included.
    if (removed) m_records = std::move(kept);
    return removed;
}

}  // namespace ovelin::download
