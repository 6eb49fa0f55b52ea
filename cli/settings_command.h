#pragma once

#include <string>
#include <vector>

namespace ovelin::cli {

// `ovelin-store settings [set KEY VALUE | reset KEY]`: prints or changes the user's settings.
// `words` are the arguments after "settings". Returns the exit code.
int RunSettingsCommand(const std::vector<std::string>& words);

extern const char* const kSettingsUsage;

}  // namespace ovelin::cli
