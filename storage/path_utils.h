#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace ovelin::storage {

// Makes sure the folder `path` and all its parents exist, and rewrites `path` in place first:
//  - a path without a drive gets a separator in front (Windows: no ":\" and no leading "\";
//    Linux, where there are no drives: no leading "/", so "a/b" means "/a/b");
//  - it ends with a separator;
//  - with more than two pieces (pieces = the text split at each separator, an empty last piece
//    not counted), doubled separators are collapsed.
// A drive root ("D:\", or "/" alone) and one folder below a root are a single level; longer paths
// are created level by level from the shortest, the root never being a level of its own. Stops
// at the first level that does not exist afterwards and returns false; true when all exist. The
// rewritten text stays in `path` whatever the outcome.
bool CreateDirectoryTree(std::string& path, platform::FileSystem& fs);

// True when `path` names an existing directory; false for an empty path.
bool IsExistingDirectory(const platform::FileSystem& fs, std::string_view path);

// The absolute form of `path`; empty when it cannot be qualified (for example too long).
std::string QualifyPath(const platform::FileSystem& fs, std::string_view path);

// `folder` followed by `name`, with one separator between them.
std::string JoinPath(const platform::FileSystem& fs, std::string_view folder, std::string_view name);

// The folder holding `path`, without the doubled separator a folder ending in one leaves ("/" or
// "C:\\" for a file at a root); empty when `path` names no folder.
std::string FolderOf(const platform::FileSystem& fs, std::string_view path);

}  // namespace ovelin::storage
