// The XDG base directory rules every Linux folder of the program is found by: an absolute value
// wins, an unset, empty or relative one is ignored for its default below the home folder, and
// without a home there is none.
#include "platform/linux/xdg_directories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovelin::platform::xdg {
namespace {

TEST(XdgDirectories, BaseDirectoriesFromTheirVariableOrBelowHome) {
    struct Case {
        const char* what;
        const char* value;  // XDG_CONFIG_HOME, XDG_CACHE_HOME or XDG_DATA_HOME; null: unset
        const char* home;
        const char* config;
        const char* cache;
        const char* data;
    };
    const Case cases[] = {
        {"set", "/var/x", "/home/u", "/var/x", "/var/x", "/var/x"},
        {"kept as it stands", "/var/x/", "/home/u", "/var/x/", "/var/x/", "/var/x/"},
        {"unset", nullptr, "/home/u", "/home/u/.config", "/home/u/.cache", "/home/u/.local/share"},
        {"empty counts as unset", "", "/home/u", "/home/u/.config", "/home/u/.cache", "/home/u/.local/share"},
        {"relative is ignored", "cfg", "/home/u", "/home/u/.config", "/home/u/.cache",
         "/home/u/.local/share"},
        {"no home", nullptr, "", "", "", ""},
        {"no home, set", "/var/x", "", "/var/x", "/var/x", "/var/x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigHome(c.value, c.home), c.config) << c.what;
        EXPECT_EQ(CacheHome(c.value, c.home), c.cache) << c.what;
        EXPECT_EQ(DataHome(c.value, c.home), c.data) << c.what;
    }
}

TEST(XdgDirectories, SystemConfigurationFoldersInOrder) {
    using List = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* value;  // XDG_CONFIG_DIRS; null: unset
        List expected;
    };
    const Case cases[] = {
        {"set", "/site:/vendor", {"/site", "/vendor"}},
        {"unset", nullptr, {"/etc/xdg"}},
        {"empty counts as unset", "", {"/etc/xdg"}},
        {"relative and empty entries are ignored", "site::/vendor:", {"/vendor"}},
        {"nothing usable", "site:vendor", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigDirs(c.value), c.expected) << c.what;
}

}  // namespace
}  // namespace ovelin::platform::xdg
