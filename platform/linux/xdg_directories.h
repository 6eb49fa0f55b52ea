#pragma once

#include <string>
#include <vector>

// The XDG base directory rules, written once for every Linux folder the program uses (settings,
// work folder, download history, the configuration files beside an installed program, the
// user's Downloads folder). Each variable is passed in (null when unset) so that the rules can be
// tested without touching the process's environment.
namespace ovelin::platform::xdg {

// A base directory variable holds an absolute path; one that is unset, empty or relative is not
// valid and is ignored, and the default below `home` is used instead. Empty when neither is
// usable (no `home`). The value is returned as it stands (trailing slashes kept).
//   XDG_CONFIG_HOME   default home + "/.config"
//   XDG_CACHE_HOME    default home + "/.cache"
//   XDG_DATA_HOME     default home + "/.local/share"
std::string ConfigHome(const char* xdgConfigHome, const std::string& home);
std::string CacheHome(const char* xdgCacheHome, const std::string& home);
std::string DataHome(const char* xdgDataHome, const std::string& home);

// XDG_CONFIG_DIRS: the system's configuration folders in order of preference, separated by ':';
// unset or empty means "/etc/xdg". Relative and empty entries are ignored.
std::vector<std::string> ConfigDirs(const char* xdgConfigDirs);

}  // namespace ovelin::platform::xdg
