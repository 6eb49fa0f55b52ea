/*
 * Reads aria2's end-of-run "Download Results:" table to judge a job and to find where its file
 * landed, and resolves a job's aria2 folder and name. ReadDownloadResults splits the output with
 * lines, requires a single table with its heading and rule, and parses each row with readRow and
 * readStat. IsDownloadCompleted accepts a job only when aria2 exited with 0 and that table holds
 * exactly one OK row. SummaryPath instead scans the last table loosely for a path inside the given
 * directory.
 */
#include "download/aria2_summary.h"

#include <algorithm>

#include "catalogue/entry_file.h"

namespace ovelin::download {

namespace {

constexpr std::string_view kResultsTitle = "Download Results:";
constexpr std::string_view kResultsHeading = "gid   |stat|avg speed  |path/URI";
constexpr std::string_view kResultsRule = "======+====+===========+";

// The output as lines, each without its "\n" and one "\r" before it.
std::vector<std::string_view> lines(std::string_view text) {
    // Example: "a\n" gives one line, while "a\n\n" gives "a" and an empty line, because text
    // ending in a newline adds no empty last line.
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        result.push_back(line);
    }
    return result;
}

bool isRule(std::string_view line) {
    // A rule is the fixed column prefix followed by one or more '=' and nothing else.
    return line.size() > kResultsRule.size() && line.starts_with(kResultsRule) &&
           line.find_first_not_of('=', kResultsRule.size()) == std::string_view::npos;
}

std::optional<Aria2Stat> readStat(std::string_view column) {
    // Each status fills the four-character column, padded with spaces.
    if (column == "OK  ") return Aria2Stat::Ok;
    if (column == "ERR ") return Aria2Stat::Error;
    if (column == "INPR") return Aria2Stat::InProgress;
    if (column == "RM  ") return Aria2Stat::Removed;
    return std::nullopt;
}

// Example: "a1b2c3|OK  |   5.2MiB/s|/dl/f.iso" has bars at positions 6 and 11 and gives gid
// "a1b2c3", Ok, speed "5.2MiB/s" and path "/dl/f.iso".
std::optional<Aria2ResultRow> readRow(std::string_view line) {
    // gid: six hex digits, then a bar.
    if (line.size() < 7 || line[6] != '|') return std::nullopt;
    const std::string_view gid = line.substr(0, 6);
    // Only lower-case hex digits count.
    if (gid.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    // stat: exactly four characters, then a bar.
    if (line.size() < 12 || line[11] != '|') return std::nullopt;
    const std::optional<Aria2Stat> stat = readStat(line.substr(7, 4));
    if (!stat) return std::nullopt;
    // speed: up to the next bar.
    const std::size_t speedEnd = line.find('|', 12);
    if (speedEnd == std::string_view::npos) return std::nullopt;
    std::string_view speed = line.substr(12, speedEnd - 12);
    const std::size_t first = speed.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    speed.remove_prefix(first);
    // The speed must be one word, either "n/a" or ending "B/s"; anything else means the line is
    // not a result row.
    if (speed.find(' ') != std::string_view::npos || (speed != "n/a" && !speed.ends_with("B/s"))) {
        return std::nullopt;
    }
    // path: the rest of the line, whatever it holds.
    const std::string_view path = line.substr(speedEnd + 1);
    if (path.empty()) return std::nullopt;
    return Aria2ResultRow{std::string(gid), *stat, std::string(speed), std::string(path)};
}

}  // namespace

std::optional<Aria2Output> ResolveJobOutput(std::string_view downloadDir, std::string_view file,
                                            const platform::FileSystem& fs) {
    const char separator = fs.separator();
    // With no file name, the job gets the qualified download folder, ending with the separator,
    // and an empty name. A folder that cannot be qualified gives nothing.
    if (file.empty()) {
        std::string directory = fs.qualify(downloadDir);
        if (directory.empty()) return std::nullopt;
        if (directory.back() != separator) directory += separator;
        return Aria2Output{directory, std::string()};
    }
    const std::optional<std::string> target = catalogue::JoinTargetPath(downloadDir, file, separator);
    if (!target) return std::nullopt;
    // Otherwise the folder and the file are joined and resolved like any target; a join that fails
    // gives nothing.
    return ResolveAria2Output(*target, fs);
}

std::optional<std::string> SummaryPath(std::string_view output, const std::string& directory,
                                       char separator) {
    // Only the last table in the output is searched.
    const std::size_t results = output.rfind("Download Results:");
    if (results == std::string_view::npos || directory.empty()) return std::nullopt;
    std::string_view rest = output.substr(results);
    // aria2 for Windows prints its paths with forward slashes ("D:/OSDownload//f.iso").
    std::string slashed = directory;
    if (separator == '\\') std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::optional<std::string> found;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The rows end at the status legend that follows the table.
        if (line.starts_with("Status Legend")) break;
        // gid|stat|avg speed|path: the path is everything after the third bar.
        std::size_t bar = 0;
        // Finds the third bar; a line with fewer bars is skipped.
        for (int i = 0; i < 3 && bar != std::string_view::npos; ++i) {
            bar = line.find('|', i == 0 ? 0 : bar + 1);
        }
        if (bar == std::string_view::npos) continue;
        std::string_view path = line.substr(bar + 1);
        // Example: directory "D:\OSDownload\" also matches as "D:/OSDownload/". So
        // "D:/OSDownload//f.iso" loses that prefix and, below, its extra slash, giving
        // "D:\OSDownload\f.iso".
        if (path.starts_with(directory)) {
            path.remove_prefix(directory.size());
        } else if (path.starts_with(slashed)) {
            path.remove_prefix(slashed.size());
        } else {
            continue;
        }
        // aria2 joins --dir and the name with a separator of its own ("/" on Windows too).
        while (!path.empty() && (path.front() == separator || path.front() == '/')) path.remove_prefix(1);
        // Only a plain name directly inside the directory is accepted. A path into a subfolder,
        // ".", ".." or a name with a zero byte is skipped.
        if (path.empty() || path == "." || path == ".." || path.find(separator) != std::string_view::npos ||
            path.find('/') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
            continue;
        }
        // A later matching row replaces an earlier one, so the last wins. The result keeps the
        // directory as given, in its native separators.
        found = directory + std::string(path);
    }
    return found;
}

std::optional<std::vector<Aria2ResultRow>> ReadDownloadResults(std::string_view output) {
    const std::vector<std::string_view> all = lines(output);
    std::optional<std::size_t> title;
    // Every line is checked, so a second title anywhere makes the whole output unreadable.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != kResultsTitle) continue;
        if (title) return std::nullopt;  // two tables: which one aria2 printed cannot be told
        title = i;
    }
    // The title must be followed directly by the heading and the rule.
    if (!title || *title + 2 >= all.size() || all[*title + 1] != kResultsHeading ||
        !isRule(all[*title + 2])) {
        return std::nullopt;
    }
    std::vector<Aria2ResultRow> rows;
    for (std::size_t i = *title + 3; i < all.size(); ++i) {
        // An empty line ends the table; one right after the rule gives an empty list of rows.
        if (all[i].empty()) return rows;
        std::optional<Aria2ResultRow> row = readRow(all[i]);
        // One unreadable row makes the whole table unreadable rather than partly read.
        if (!row) return std::nullopt;
        rows.push_back(std::move(*row));
    }
    return std::nullopt;  // cut off before the empty line that ends the table
}

bool IsDownloadCompleted(const JobResult& result) {
    // A nonzero exit counts as failure, whatever the table says.
    if (!result.exitedWith(0)) return false;
    const std::optional<std::vector<Aria2ResultRow>> rows = ReadDownloadResults(result.output);
    // There must be exactly one row and it must be OK. ERR, INPR, RM, a missing table or several
    // rows all count as not completed.
    return rows && rows->size() == 1 && rows->front().stat == Aria2Stat::Ok;
}

}  // namespace ovelin::download
