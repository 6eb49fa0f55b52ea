/*
 * Sorts an aria2 run that ended short of completion into a failure kind, and adapts a JobResult
 * into the Aria2Ending that FailureCause reads. A total-length mismatch in the output outranks any
 * exit status. Statuses 2, 6 and 29 are transport failures outright. Statuses 1 and 22 are
 * transport failures only when the output also names a 5xx status or a dropped connection.
 */
#include "download/failure_kind.h"

#include <charconv>
#include <string_view>

#include "download/aria2_command.h"

namespace ovelin::download {

namespace {

bool has(std::string_view output, std::string_view needle) {
    return FindNoCase(output, needle) != std::string_view::npos;
}

// A 5xx status aria2 named: "... not successful. status=503".
bool namesServerError(std::string_view output) {
    constexpr std::string_view key = "status=";
    for (std::size_t at = FindNoCase(output, key); at != std::string_view::npos;
         at = FindNoCase(output, key, at + key.size())) {
        int value = 0;
        const char* first = output.data() + at + key.size();
        const auto [end, error] = std::from_chars(first, output.data() + output.size(), value);
        // Only exactly three digits count: "status=503" returns true, while "status=5030" parses
        // as 5030 and is skipped.
        if (error == std::errc() && end - first == 3 && value >= 500 && value <= 599) return true;
    }
    return false;
}

}  // namespace

FailureKind ClassifyFailure(const JobResult& result) {
    // A run that crashed or never started has no exit status to read.
    if (result.ending != JobResult::Ending::Exited) return FailureKind::Other;
    const std::string_view out = result.output;
    if (IsTotalLengthMismatch(out)) return FailureKind::LengthChanged;
    switch (result.exitStatus) {
        case 2:
        case 6:
        case 29:
            return FailureKind::Transport;
        case 1:
        case 22:
            break;
        default:
            return FailureKind::Other;
    }
    if (namesServerError(out) || has(out, "Connection refused") || has(out, "Connection reset") ||
        has(out, "Got EOF from the server") || has(out, "timed out")) {
        return FailureKind::Transport;
    }
    return FailureKind::Other;
}

Aria2Ending Aria2EndingOf(const JobResult& result, bool viaProxy) {
    return Aria2Ending{
        result.ending != JobResult::Ending::NotStarted, result.ending == JobResult::Ending::Crashed,
        result.ending == JobResult::Ending::Exited ? std::optional<int>(result.exitStatus) : std::nullopt,
        result.output, viaProxy};
}

}  // namespace ovelin::download
