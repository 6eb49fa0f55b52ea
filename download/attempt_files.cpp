/*
 * Decides, before each aria2 attempt, what becomes of the partial an earlier attempt left. The
 * record written beside the partial is read back and judged against the server's current answer,
 * then the partial is kept or removed and the record is rewritten. RestartAttemptFiles clears a
 * continued partial that later failed.
 */
#include "download/attempt_files.h"

#include <optional>
#include <string>

#include "download/aria2_command.h"
#include "storage/path_utils.h"

namespace ovelin::download {

AttemptStart PrepareAttemptFiles(JobTarget& target, const platform::ServedFile& served, bool sizeAsked,
                                 bool hasChecksum, platform::FileSystem& fs) {
    const std::string& partial = target.partial;
    const std::optional<std::string> text = fs.readFile(PartialRecordPath(partial));
    const std::optional<platform::ServedFile> recorded = text ? ParsePartialRecord(*text) : std::nullopt;
    // A control file beside the partial means aria2 can continue it. Without one, an Unanswered
    // judgement is not held back here and falls to removal below.
    const bool controlled = fs.exists(partial + std::string(kControlFileSuffix));
    const KeptPartial judged = JudgeKeptPartial(recorded, served, sizeAsked, hasChecksum);
    // An outage is no reason to touch what is there: not even a small partial goes.
    if (controlled && judged == KeptPartial::Unanswered) return AttemptStart::Unanswered;
    storage::CreateDirectoryTree(target.folder, fs);
    storage::CreateDirectoryTree(target.output.directory, fs);
    AttemptStart start = AttemptStart::Fresh;
    // The judgement is applied only when PrepareLeftover returns true; otherwise the attempt
    // starts Fresh.
    if (PrepareLeftover(partial, fs)) {
        switch (judged) {
            case KeptPartial::Same:
                start = AttemptStart::Continued;
                break;
            case KeptPartial::Unconfirmed:
                start = AttemptStart::Unconfirmed;
                break;
            case KeptPartial::Unconfirmable:
                RemoveJobFiles(partial, fs);
                start = AttemptStart::Unconfirmable;
                break;
            case KeptPartial::Changed:
            case KeptPartial::Unanswered:  // without its control file: nothing to continue
                RemoveJobFiles(partial, fs);
                break;
        }
    }
    // This is written for every start except Unanswered, so a later attempt can judge the partial
    // against this answer.
    fs.writeFile(PartialRecordPath(partial), PartialRecordText(served));
    return start;
}

void RestartAttemptFiles(const JobTarget& target, const platform::ServedFile& served,
                         platform::FileSystem& fs) {
    RemoveJobFiles(target.partial, fs);
    fs.writeFile(PartialRecordPath(target.partial), PartialRecordText(served));
}

}  // namespace ovelin::download
