/*
 * Builds aria2's command line for one job and manages what a job leaves beside its target.
 * ResolveAria2Output splits a target into the --dir and -o values through OutputDirectory, and
 * BuildAria2Arguments turns those, the address and the user's options into the argument list.
 * PrepareLeftover decides whether an earlier partial is kept for -c or cleared through
 * RemoveJobFiles. Small helpers cut output chunks at a zero byte and search aria2's output without
 * regard to ASCII case.
 */
#include "download/aria2_command.h"

#include <algorithm>
#include <array>

#include "catalogue/entry_file.h"
#include "download/partial_record.h"
#include "platform/ascii_case.h"

namespace ovelin::download {

// Plain scan of every start position from `from`. An empty needle matches at `from` itself while
// that lies within the text. Example: searching "Total Length Mismatch" for "total length
// mismatch" returns 0.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    if (text.size() < needle.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < needle.size(); ++j) {
            if (platform::AsciiLower(text[i + j]) != platform::AsciiLower(needle[j])) {
                same = false;
                break;
            }
        }
        if (same) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string OutputDirectory(std::string_view targetPath, const platform::FileSystem& fs) {
    const char separator = fs.separator();
    std::string qualified = fs.qualify(targetPath);
    // A trailing separator is dropped first, so "C:\dl\sub\" is cut before "sub" and gives
    // "C:\dl\".
    if (!qualified.empty() && qualified.back() == separator) {
        qualified.pop_back();
    }
    const std::size_t last = qualified.rfind(separator);
    // Example: "C:\dl\f.iso" gives "C:\dl\". A qualified path with no separator is returned whole,
    // and an empty qualification stays empty, which ResolveAria2Output refuses.
    return last == std::string::npos ? qualified : qualified.substr(0, last + 1);
}

std::optional<Aria2Output> ResolveAria2Output(std::string_view targetPath, const platform::FileSystem& fs) {
    Aria2Output output{OutputDirectory(targetPath, fs), catalogue::SavedFileName(targetPath, fs.separator())};
    // An empty directory or name would let aria2 pick its working folder or a name of its own, so
    // either makes the target unresolvable.
    if (output.directory.empty() || output.name.empty() || output.name == "." || output.name == "..") {
        return std::nullopt;
    }
    return output;
}

std::vector<std::string> BuildAria2Arguments(const Aria2Output& output, std::string_view url,
                                             const Aria2Options& options) {
    // Out-of-range settings are clamped: 0 gives 1 and 20 gives 16. Example: 16 gives "-s 256 -x
    // 16", while 4 gives "-s 4 -x 4".
    const int connections = std::clamp(options.connections, 1, 16);
    std::vector<std::string> args = {
        "-o",
        output.name,
        std::string(url),
        "-s",
        connections == 16 ? "256" : std::to_string(connections),
        "-x",
        std::to_string(connections),
        "--file-allocation=prealloc",
        "--save-not-found=false",
        "--always-resume=false",
        "--auto-save-interval=10",
        "--auto-file-renaming=false",
        "--allow-overwrite=true",
        "--no-file-allocation-limit=100M",
        // A catalogue address that answers with a torrent or metalink file must not turn the job
        // into a peer-to-peer download of whatever that file names (and keep seeding it).
        "--follow-torrent=false",
        "--follow-metalink=false",
    };
    // -c lets aria2 continue a partial that PrepareLeftover kept; --dir carries the folder with
    // its final separator.
    args.push_back("-c");
    args.push_back("--dir=" + output.directory);
    // A limit of 0 or less adds no option, which leaves aria2 unlimited.
    if (options.speedLimit > 0)
        args.push_back("--max-overall-download-limit=" + std::to_string(options.speedLimit));
    if (!options.proxy.empty()) {
        args.push_back("--all-proxy=" + options.proxy);
        // The proxy user is passed only together with a proxy; without a proxy it is dropped.
        if (!options.proxyUser.empty()) args.push_back("--all-proxy-user=" + options.proxyUser);
    }
    // The no-proxy list is passed even when no proxy is given here.
    if (!options.noProxy.empty()) args.push_back("--no-proxy=" + options.noProxy);
    return args;
}

bool PrepareLeftover(std::string_view targetPath, platform::FileSystem& fs) {
    const std::string control = std::string(targetPath) + std::string(kControlFileSuffix);
    // What another program (or the user) put there is neither continued nor deleted: only files
    // with the record the program writes beside its own partial before aria2 starts.
    if (!fs.exists(PartialRecordPath(targetPath))) {
        return false;
    }
    // A size that cannot be read counts as 0, so that leftover is cleared. Integer division:
    // 4,195,328 bytes (4097 KiB) with its control file is kept, while 4,194,304 bytes (4096 KiB)
    // is deleted.
    const std::uint64_t size = fs.fileSize(targetPath).value_or(0);
    if (size / 1024 > 4096 && fs.exists(control)) {
        return true;
    }
    // Target, control file and record go together, so nothing of the earlier attempt stays for
    // aria2 to append to.
    RemoveJobFiles(targetPath, fs);
    return false;
}

void RemoveJobFiles(std::string_view targetPath, platform::FileSystem& fs) {
    // The outcome of each removal is ignored, so a missing file among the three does not stop the
    // others.
    fs.removeFile(targetPath);
    fs.removeFile(std::string(targetPath) + std::string(kControlFileSuffix));
    fs.removeFile(std::string(targetPath) + std::string(kPartialRecordSuffix));
}

bool IsTotalLengthMismatch(std::string_view output) {
    return FindNoCase(output, kTotalLengthMismatch) != std::string_view::npos;
}

std::string_view CutAtZero(std::string_view chunk) {
    // Example: "abc\0def" gives "abc". A chunk without a zero byte is returned whole, as a view
    // into the same bytes.
    const std::size_t zero = chunk.find('\0');
    return zero == std::string_view::npos ? chunk : chunk.substr(0, zero);
}

}  // namespace ovelin::download
