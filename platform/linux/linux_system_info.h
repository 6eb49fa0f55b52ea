#pragma once

#include <string>

#include "platform/system_info.h"

namespace ovelin::platform {

// System facts on Linux. The Windows-only facts have the answers the rules need here: the system
// counts as a modern one, and there are no Windows version values.
class LinuxSystemInfo : public SystemInfo {
  public:
    bool is64BitOs() const override;
    std::string commandInterpreterVersion() const override;
    std::string programDirectory() const override;
    // $XDG_CACHE_HOME (or ~/.cache) + "/ovelin-store". Not created here: the start-up creates it
    // and makes it private with ensurePrivateDirectory().
    std::string workDirectory() const override;
    std::string windowsCurrentVersion() const override { return {}; }
    std::string windowsCurrentBuild() const override { return {}; }

    // Creates `path` with every missing parent and gives the folder itself mode 0700 (only the
    // user may read it: it holds an executable that is run later). True when it exists afterwards.
    static bool ensurePrivateDirectory(const std::string& path);
};

// $HOME, or the password database's home folder when HOME is unset or empty.
std::string homeDirectory();

}  // namespace ovelin::platform
