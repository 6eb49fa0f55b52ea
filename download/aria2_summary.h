#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "download/aria2_command.h"
#include "platform/file_system.h"

namespace ovelin::download {

// Where aria2 writes a job whose "File" is `file`: the named file inside the download folder, or,
// for an empty "File", the folder with an empty name (aria2 then names the file after the address).
// Nothing when "File" would leave the folder or gives aria2 no usable name (see JoinTargetPath and
// ResolveAria2Output).
std::optional<Aria2Output> ResolveJobOutput(std::string_view downloadDir, std::string_view file,
                                            const platform::FileSystem& fs);

// The file a finished aria2 run wrote, read from the "path/URI" column of its summary:
//
//   Download Results:
//   gid   |stat|avg speed  |path/URI
//   ======+====+===========+=======================================================
//   c8ea39|OK  |    10MiB/s|/tmp/dl//f.bin
//
// Only a path directly inside `directory` (the --dir given, ending with its separator) counts, so
// that nothing outside the download folder is ever started or deleted. Nothing without a summary.
std::optional<std::string> SummaryPath(std::string_view output, const std::string& directory, char separator);

}  // namespace ovelin::download
