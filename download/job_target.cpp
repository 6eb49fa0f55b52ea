/*
 * Settles where a job's file goes and checks it before aria2 starts. The name comes from the
 * catalogue or the address and must fit the platform's limit. It must not clash with a target an
 * earlier job took. Once a target exists, a bad address or a folder in its place still fails the
 * job. SpaceShortage weighs the stated size against the target volume's free space.
 */
#include "download/job_target.h"

#include <algorithm>

#include "catalogue/url_resolver.h"
#include "download/address_name.h"
#include "download/aria2_summary.h"
#include "download/download_messages.h"
#include "platform/ascii_case.h"

namespace ovelin::download {

std::vector<std::string> JobFileNames(std::string_view target) {
    // For "x.bin" the names are x.bin, its partial, and that partial with the control and record
    // suffixes.
    const std::string partial = std::string(target) + std::string(kPartialSuffix);
    return {std::string(target), partial, partial + std::string(kControlFileSuffix),
            partial + std::string(kPartialRecordSuffix)};
}

bool IsSamePath(std::string_view a, std::string_view b, char separator) {
    // Only a backslash separator means a case-insensitive file system; elsewhere the bytes must
    // match exactly.
    if (separator != '\\') {
        return a == b;
    }
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return platform::AsciiLower(x) == platform::AsciiLower(y);
           });
}

TargetCheck CheckJobTarget(const DownloadJob& job, const std::string& folder, const platform::FileSystem& fs,
                           const std::vector<TakenTarget>& taken) {
    std::string file = job.file;
    if (file.empty()) {
        const std::optional<std::string> name = AddressFileName(job.url, fs.nameLimit());
        if (!name) {
            return {std::nullopt, NoNameFromAddressText(job.entryName)};
        }
        file = *name;
    }
    const std::optional<Aria2Output> output = ResolveJobOutput(folder, file, fs);
    // aria2 also writes the temporary name and its control file and record beside it.
    const std::size_t extra = kPartialSuffix.size() + kPartialRecordSuffix.size();
    // The partial plus its record suffix must fit the platform's name limit, not just the
    // published name.
    if (!output || output->name.size() + extra > fs.nameLimit()) {
        return {std::nullopt, InvalidFileNameText(job.entryName)};
    }
    const std::string path = output->path();
    const std::vector<std::string> names = JobFileNames(path);
    // Each of this job's names is compared with each of every taken target's, so "x.bin.part" here
    // clashes with an earlier "x.bin".
    for (const TakenTarget& other : taken) {
        for (const std::string& otherName : JobFileNames(other.path)) {
            for (const std::string& name : names) {
                if (IsSamePath(otherName, name, fs.separator())) {
                    return {std::nullopt, SameTargetText(job.entryName, other.entryName, name)};
                }
            }
        }
    }
    const Aria2Output partial{output->directory, output->name + std::string(kPartialSuffix)};
    // The target is filled in before the checks below, so a failure set there still carries the
    // known path.
    TargetCheck check{JobTarget{folder, path, partial.path(), partial}, {}};
    // An address that is not a download address is never handed to aria2 (it could be read as an
    // option); the job fails like one whose link is dead, and nothing is deleted.
    if (!catalogue::IsDownloadableAddress(job.url)) {
        check.failure = kNotADownloadAddressCause;
    } else if (fs.isDirectory(path)) {
        // A folder bearing the target's name would only be found once the whole file has arrived.
        check.failure = FolderAtTargetCause(path);
    }
    return check;
}

std::optional<std::string> SpaceShortage(std::optional<std::uint64_t> size, const JobTarget& target,
                                         const platform::Volumes& volumes, const platform::FileSystem& fs) {
    if (!size) {
        return std::nullopt;
    }
    const std::optional<platform::Volume> volume = volumes.volumeOf(target.folder);
    if (!volume || !volume->freeBytes) {
        return std::nullopt;
    }
    std::uint64_t kept = 0;
    // Only a partial that aria2 can continue, shown by its control file, counts against the size.
    if (fs.exists(target.partial + std::string(kControlFileSuffix))) {
        kept = fs.fileSize(target.partial).value_or(0);
    }
    // Clamped at zero: a kept partial of 6 GiB against a stated 5 GiB needs nothing, rather than
    // wrapping round.
    const std::uint64_t needed = *size > kept ? *size - kept : 0;
    if (needed <= *volume->freeBytes) {
        return std::nullopt;
    }
    return SpaceShortageCause(*size, *volume->freeBytes);
}

}  // namespace ovelin::download
