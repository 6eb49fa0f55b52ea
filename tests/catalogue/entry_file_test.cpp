/*
 * Checks the two helpers that turn a catalogue File value into a saved path. JoinTargetPath keeps
 * the result inside the download folder or refuses it, and SavedFileName takes the last component
 * and drops double quotes.
 */
#include "catalogue/entry_file.h"

#include <gtest/gtest.h>

namespace ovelin::catalogue {
namespace {

struct TargetCase {
    const char* file;
    const char* expected;  // nullptr: refused
};

TEST(TargetPath, StaysInsideTheDownloadFolder) {
    const TargetCase cases[] = {
        {"x.iso", "/dl/x.iso"},
        {"sub/x.iso", "/dl/sub/x.iso"},
        {"sub\\x.iso", "/dl/sub/x.iso"},
        {"./x.iso", "/dl/x.iso"},
        {"", nullptr},
        {"../x", nullptr},
        {"sub/../../x", nullptr},
        {"..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\x.iso", nullptr},
        {"C:\\x.iso", nullptr},
        {"sub/", nullptr},
        {"..", nullptr},
    };
    for (const TargetCase& c : cases) {
        // With '/' passed, backslashes still count as separators, so sub\x.iso comes out as
        // /dl/sub/x.iso. A trailing separator, as in sub/, is refused.
        const auto target = JoinTargetPath("/dl", c.file, '/');
        if (c.expected == nullptr) {
            EXPECT_FALSE(target.has_value()) << c.file;
        } else {
            EXPECT_EQ(target.value_or("<refused>"), c.expected) << c.file;
        }
    }
    // A folder that already ends in '/' gets no second separator.
    EXPECT_EQ(JoinTargetPath("/dl/", "x.iso", '/').value_or(""), "/dl/x.iso");
}

TEST(SavedName, TheLastComponentWithoutDoubleQuotes) {
    EXPECT_EQ(SavedFileName("/d/\"q\"uoted.iso", '/'), "quoted.iso");
    EXPECT_EQ(SavedFileName("/d/sub/", '/'), "");
    EXPECT_EQ(SavedFileName("C:\\d\\x.iso", '\\'), "x.iso");
    EXPECT_EQ(SavedFileName("x.iso", '/'), "x.iso");
}

}  // namespace
}  // namespace ovelin::catalogue
