#include "catalogue/catalogue_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/entry_search.h"
#include "platform/text_codec.h"

namespace ovelin::catalogue {
namespace {

std::vector<std::string> namesOf(const CatalogueIndex& index, std::string_view category) {
    std::vector<std::string> names;
    for (const std::size_t place : index.entriesOf(category))
        names.push_back(index.document().sectionNames()[place]);
    return names;
}

// The entries a category shows, as the tree picks it: letter case of the category ignored, file
// order kept, a duplicate section listed again (it reads as the first), "Config" and "Type" never.
TEST(CatalogueIndexTest, EntriesByCategoryInFileOrder) {
    const auto doc = std::make_shared<const IniDocument>(IniDocument::parse(
        "[Config]\nstate=1\nType=系统\n[Type]\n1=系统\n2=Tools\n"
        "[Win 10]\nType=系统\n[Disk]\ntype=tools\n[Old]\nType=旧的\n[XP]\nType=系统\n[win 10]\nType=Tools\n"
        "[Editor]\nType= TOOLS \n[NoType]\nIcon=10\n"));
    const CatalogueIndex index(doc);
    const struct {
        const char* category;
        std::vector<std::string> names;
    } cases[] = {
        {"系统", {"Win 10", "XP", "win 10"}},  // the duplicate reads the first one's category
        {"Tools", {"Disk", "Editor"}},
        {"tOOLS", {"Disk", "Editor"}},
        {"旧的", {"Old"}},  // not in the tree, still indexed
        {"", {"NoType"}},   // no category at all
        {"Type", {}},
        {"系统 ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(namesOf(index, c.category), c.names) << c.category;
}

// The text a search compares is folded once per entry and equals what the search folds itself.
TEST(CatalogueIndexTest, FoldedTextIsTheEntrysOwn) {
    const auto doc = std::make_shared<const IniDocument>(IniDocument::parse(
        "[Type]\n1=A\n[Ｗｉｎ 10]\nType=A\ndescribe=Home　Ｅｄｉｔｉｏｎ\ndescribe1=x64\n[Plain]\nType=a\n"));
    const CatalogueIndex index(doc);
    const std::vector<std::size_t>& places = index.entriesOf("A");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(index.foldedText(places[0]),
              EntrySearch::foldEntryText("Ｗｉｎ 10", "Home　Ｅｄｉｔｉｏｎ", "x64"));
    EXPECT_EQ(index.foldedText(places[0]), "win 10 home edition x64");
    EXPECT_EQ(index.foldedText(places[1]), "plain  ");
    EXPECT_TRUE(EntrySearch("EDITION win").matchesFolded(index.foldedText(places[0])));
    EXPECT_EQ(index.foldedText(0), "");  // "Type" is no entry
}

// Sections of a few lines are read line by line, long ones through a key index: both give the
// first of duplicate keys, in any letter case, and the entry reader agrees.
TEST(CatalogueIndexTest, FirstDuplicateKeyWinsInShortAndLongSections) {
    for (const int filler : {0, 5, 200}) {
        std::string text = "[E]\nTYPE=first\nFile=f1\n";
        for (int i = 0; i < filler; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        text += "type=second\nfile=f2\nTime=t\n[F]\nType=other\n";
        const IniDocument doc = IniDocument::parse(text);
        EXPECT_EQ(doc.value("e", "Type"), "first") << filler;
        EXPECT_EQ(doc.value("E", "time"), "t") << filler;
        EXPECT_EQ(doc.value("E", "missing"), "") << filler;
        if (filler > 0) {
            EXPECT_EQ(doc.value("E", "K" + std::to_string(filler - 1)), std::to_string(filler - 1));
        }
        const CatalogueEntry entry = ReadCatalogueEntry(doc, "E");
        EXPECT_EQ(entry.category, "first") << filler;
        EXPECT_EQ(entry.file, "f1") << filler;
        EXPECT_EQ(entry.time, "t") << filler;
        EXPECT_EQ(doc.value("F", "type"), "other") << filler;
        EXPECT_EQ(doc.sectionLines("E").size(), static_cast<std::size_t>(filler) + 5) << filler;
    }
}

// A UTF-8 catalogue is held once: the document takes the buffer over and hands the bytes back
// for the copy on disk. A GBK one is decoded and the caller keeps its bytes.
TEST(CatalogueIndexTest, ParseTakingHoldsUtf8OnceAndLeavesGbkBytes) {
    const std::string utf8 = "\xEF\xBB\xBF[Type]\n1=系统\n[E]\nType=系统\n";
    std::string bytes = utf8;
    const IniDocument taken = IniDocument::parseTaking(bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(taken.keptBytes(), utf8);
    EXPECT_EQ(taken.value("E", "Type"), "系统");

    const std::string gbk = platform::Utf16ToText(u"[E]\nType=软件\n");  // not valid UTF-8
    std::string left = gbk;
    const IniDocument decoded = IniDocument::parseTaking(left);
    EXPECT_TRUE(decoded.gbk());
    EXPECT_EQ(left, gbk);
    EXPECT_TRUE(decoded.keptBytes().empty());
    EXPECT_EQ(decoded.value("E", "Type"), "软件");
    EXPECT_TRUE(IniDocument::parse(utf8).keptBytes().empty());
}

}  // namespace
}  // namespace ovelin::catalogue
