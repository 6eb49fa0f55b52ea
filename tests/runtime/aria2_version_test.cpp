/*
 * Checks that aria2c can be found and asked for its version. FindInstalledAria2 takes the
 * OVELIN_ARIA2C value and PATH; Aria2Version gives a version only for a program that runs, exits
 * cleanly and answers as aria2 does.
 */
#include "runtime/aria2_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "runtime/work_dir.h"
#include "tests/support/temp_dir.h"

namespace ovelin::runtime {
namespace {

using testing::TempDir;

TEST(Aria2Version, TheInstalledAria2SaysItsVersion) {
    const std::string aria2 = FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
    ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
    const std::optional<std::string> version = Aria2Version(aria2);
    ASSERT_TRUE(version.has_value());
    // The version must start with three dotted numbers; anything may follow them.
    EXPECT_TRUE(std::regex_match(*version, std::regex(R"(\d+\.\d+\.\d+.*)"))) << *version;
}

// A missing file, a program that fails and one that answers something else give no version.
TEST(Aria2Version, NothingThatIsNotAria2HasAVersion) {
    TempDir dir;
    const auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        // Each script is a shell program made runnable by its owner, so Aria2Version sees a real
        // process.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    EXPECT_FALSE(Aria2Version(dir.file("missing")));
    EXPECT_FALSE(Aria2Version(""));
    // The right words with a nonzero exit still give no version.
    EXPECT_FALSE(Aria2Version(script("fails", "echo 'aria2 version 1.0.0'; exit 3")));
    EXPECT_FALSE(Aria2Version(script("other", "echo 'curl 8.0.0'")));
    // Only the number from the first line is kept, and later lines are ignored.
    EXPECT_EQ(Aria2Version(script("fake", "echo 'aria2 version 9.8.7'; echo 'Copyright'")), std::string("9.8.7"));
}

}  // namespace
}  // namespace ovelin::runtime
