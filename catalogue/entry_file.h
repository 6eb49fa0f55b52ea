#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelin::catalogue {

// Where an entry's "File" puts the downloaded file.

// Joins the download folder and an entry's "File". Backslashes in "File" (the catalogue is written
// for Windows) are folder separators. Nothing when "File" is empty, absolute, names no file, or
// has a ".." step: the target must stay inside the download folder.
std::optional<std::string> JoinTargetPath(std::string_view downloadDir, std::string_view file,
                                          char separator);

// The name a target is saved under: its last component, double quotes removed (no Windows file
// name holds one). Empty for a target that ends with the separator.
std::string SavedFileName(std::string_view targetPath, char separator);

}  // namespace ovelin::catalogue
