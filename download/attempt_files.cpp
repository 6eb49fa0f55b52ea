#include "download/attempt_files.h"

#include <optional>
#include <string>

#include "download/aria2_command.h"
#include "download/partial_record.h"
#include "storage/path_utils.h"

namespace ovelin::download {

bool PrepareAttemptFiles(JobTarget& target, const platform::ServedFile& served, platform::FileSystem& fs) {
    const std::string& partial = target.partial;
    storage::CreateDirectoryTree(target.folder, fs);
    storage::CreateDirectoryTree(target.output.directory, fs);
    bool continued = PrepareLeftover(partial, fs);
    if (continued) {
        const std::optional<std::string> text = fs.readFile(PartialRecordPath(partial));
        const std::optional<platform::ServedFile> recorded = text ? ParsePartialRecord(*text) : std::nullopt;
        if (!recorded || !IsSameServedFile(*recorded, served)) {
            RemoveJobFiles(partial, fs);
            continued = false;
        }
    }
    fs.writeFile(PartialRecordPath(partial), PartialRecordText(served));
    return continued;
}

void RestartAttemptFiles(const JobTarget& target, const platform::ServedFile& served,
                         platform::FileSystem& fs) {
    RemoveJobFiles(target.partial, fs);
    fs.writeFile(PartialRecordPath(target.partial), PartialRecordText(served));
}

}  // namespace ovelin::download
