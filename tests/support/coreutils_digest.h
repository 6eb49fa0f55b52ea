#pragma once

#include <string>

namespace ovelin::testing {

// The digest that a coreutils tool ("sha256sum", "md5sum", found on PATH) prints for a file: an
// implementation independent of the program's own to compare with. Empty when the tool fails.
std::string CoreutilsDigest(const char* tool, const std::string& path);

}  // namespace ovelin::testing
