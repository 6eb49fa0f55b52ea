#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/system_info.h"

namespace ovelin::runtime {

// The installed aria2 downloader: `overridePath` (the OVELIN_ARIA2C setting) when it is given,
// otherwise the first executable "aria2c" in the PATH list `pathVariable`; empty when none.
std::string FindInstalledAria2(const char* overridePath, const char* pathVariable);

// Creates the work folder (private to the user) and writes the aria2 copy "KwuAria2c.exe" into
// it, replacing the previous one, at every start. Returns the work folder as created (ending
// with a separator). Failures are not reported: downloads fail later instead.
std::string PrepareWorkDir(const platform::SystemInfo& system, platform::FileSystem& fs,
                           const std::string& aria2Source);

}  // namespace ovelin::runtime
