/*
 * Checks EntrySearch, which splits typed text into words and folds them and an entry's text to one
 * form (lower case, half-width). It matches an entry only when every word is found inside its
 * name, describe or describe1 field. The category and the date are not searched, and a search with
 * no words matches nothing. Invalid UTF-8 is dropped and control bytes split words; neither is
 * matched.
 */
#include "catalogue/entry_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovelin::catalogue {
namespace {

CatalogueEntry entry(std::string name, std::string describe, std::string describe1 = "") {
    CatalogueEntry e;
    e.name = std::move(name);
    e.describe = std::move(describe);
    e.describe1 = std::move(describe1);
    e.category = "系统";  // a category alone never matches: only name and description count
    e.time = "2024-05-01";
    return e;
}

struct Case {
    const char* what;
    std::string typed;
    bool matches;
};

// One entry, many searches: each row says whether the typed words find it.
TEST(EntrySearchTest, WordsTypedAgainstOneEntry) {
    // Each word must appear whole inside one field. The cases 版 微软 and 版微软 show that fields are
    // not joined, so a word cannot run from the end of the name into the description.
    const CatalogueEntry win10 = entry("Windows 10 专业版", "微软官方原版镜像 64位", "适合Office办公");
    const std::vector<Case> cases = {
        {"Latin word, other case", "windows", true},
        {"Latin capitals", "WINDOWS", true},
        {"Chinese word", "专业版", true},
        {"Chinese word of the description", "官方原版", true},
        {"word of the second description line", "office", true},
        {"several words, all present", "windows 镜像", true},
        {"several words, one missing", "windows 家庭版", false},
        {"full-width letters and digits", "ＷＩＮＤＯＷＳ　１０", true},
        {"full-width digits next to Chinese", "６４位", true},
        {"mixed widths in one word", "Ｗin", true},
        {"no match", "linux", false},
        {"category name is not searched", "系统", false},
        {"update date is not searched", "2024", false},
        {"regular-expression characters are literal", "win.*10", false},
        {"a bracket is literal", "[", false},
        {"tabs and line breaks split words", "windows\t\r\n专业版", true},
        {"control characters split words", std::string("10\x01专业版"), true},
        {"control characters around a word", std::string("\x1b\x7f专业\x02"), true},
        {"invalid UTF-8 is left out", std::string("win\xff\xfe") + "dows", true},
        {"truncated UTF-8 at the end", std::string("windows\xe4\xb8"), true},
        {"overlong encoding is not a letter", std::string("\xc1\x81"), false},
        {"a word does not span name and description", "版 微软", true},
        {"one word may not join two fields", "版微软", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EntrySearch(c.typed).matches(win10), c.matches) << c.what << ": " << c.typed;
    }
}

TEST(EntrySearchTest, WordsAreSplitOnEveryKindOfBlank) {
    // Folding lower-cases Latin letters and maps full-width characters to half-width, so １０
    // becomes 10. The ideographic space splits words just as a blank does.
    EXPECT_EQ(EntrySearch("  Win\u3000１０ \tPro  ").words(), (std::vector<std::string>{"win", "10", "pro"}));
    EXPECT_TRUE(EntrySearch("").empty());
    EXPECT_TRUE(EntrySearch(" \u3000\t\x01\xff").empty());
    // A search without words shows nothing of its own.
    EXPECT_FALSE(EntrySearch("   ").matches(entry("A", "")));
}

TEST(EntrySearchTest, FullWidthInTheCatalogueMatchesHalfWidthTyped) {
    const CatalogueEntry e = entry("ＤＶＤ工具", "Ｖｅｒｓｉｏｎ　２");
    EXPECT_TRUE(EntrySearch("dvd").matches(e));
    EXPECT_TRUE(EntrySearch("version 2").matches(e));
    // The ideographic space in the description still separates Version from 2, so the single typed
    // word version2 finds nothing.
    EXPECT_FALSE(EntrySearch("version2").matches(e));
}

TEST(EntrySearchTest, LongPastedTextNeitherCrashesNorMatchesWrongly) {
    std::string typed(10000, 'a');
    // A 10,000-letter word is longer than either field, so it cannot be found.
    EXPECT_FALSE(EntrySearch(typed).matches(entry("aaaa", "aaaa")));
    std::string junk;
    // Repeating bytes 0 to 255 puts control bytes, high bytes and broken UTF-8 sequences into one
    // search.
    for (int i = 0; i < 10000; ++i) junk += static_cast<char>(i % 256);
    const EntrySearch search(junk);
    EXPECT_FALSE(search.matches(entry("Windows 10", "镜像")));
    // Every word is kept as valid UTF-8 text.
    for (const std::string& word : search.words()) EXPECT_EQ(EntrySearch::fold(word), word);
}

}  // namespace
}  // namespace ovelin::catalogue
