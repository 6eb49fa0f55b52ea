#pragma once

#include <optional>
#include <string>

namespace ovelin::runtime {

// The version aria2 at `executable` says it is ("1.37.0"), from the first line of its --version
// output; nothing when it cannot be run, does not answer within a few seconds, or answers
// something else.
std::optional<std::string> Aria2Version(const std::string& executable);

}  // namespace ovelin::runtime
