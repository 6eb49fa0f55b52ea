#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ovelin::platform {
namespace {

// "软件商店" in GBK and in UTF-8.
const std::string kGbkStore = "\xC8\xED\xBC\xFE\xC9\xCC\xB5\xEA";
const std::string kUtf8Store = "软件商店";

struct CatalogueCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(CatalogueToUtf8, DecodesByBomValidityOrGb18030) {
    const CatalogueCase cases[] = {
        {"empty", "", ""},
        {"ascii", "[Config]\r\nstate=1\r\n", "[Config]\r\nstate=1\r\n"},
        {"utf-8 kept", "name=" + kUtf8Store, "name=" + kUtf8Store},
        {"bom removed", "\xEF\xBB\xBF[" + kUtf8Store + "]", "[" + kUtf8Store + "]"},
        {"only a bom", "\xEF\xBB\xBF", ""},
        {"gbk decoded", "[" + kGbkStore + "]\nstate=1", "[" + kUtf8Store + "]\nstate=1"},
        {"gb18030 four-byte", "\x81\x30\x81\x30", "\xC2\x80"},  // U+0080
        {"0x80 is no GB18030 character", "a\x80", "a\xEF\xBF\xBD"},
        {"zero bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "蜡"},  // but GB18030 C0 AF
        {"lone lead byte at the end", kGbkStore + "\xC8", kUtf8Store + "\xEF\xBF\xBD"},
        {"bad trail byte", "\xC8\x20" + kGbkStore, "\xEF\xBF\xBD " + kUtf8Store},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogueToUtf8(c.bytes), c.expected) << c.name;
}

// Long input is decoded in pieces: a character is read whole wherever a piece ends, and a lone
// lead byte at the very end still gives one mark.
TEST(CatalogueToUtf8, CharactersAcrossPieceBordersStayWhole) {
    const struct {
        std::string gb18030;
        std::string utf8;
    } characters[] = {{"\xD6\xD0", "中"}, {"\x95\x32\x82\x36", "\xF0\xA0\x80\x80"}};  // U+20000
    for (const auto& c : characters) {
        std::string text, expected;
        for (std::size_t before = 0; before < 1100; ++before) {
            const std::string head(before % 7, 'a');
            text += head + c.gb18030;
            expected += head + c.utf8;
        }
        EXPECT_EQ(catalogueToUtf8(text + "\xD6"), expected + "\xEF\xBF\xBD");
    }
    const std::string head(70000, 'a');
    EXPECT_EQ(catalogueToUtf8(head + "\xD6\xD0\xD6"), head + "中\xEF\xBF\xBD");
}

TEST(CatalogueToUtf8, RandomJunkAlwaysGivesValidUtf8) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        std::string junk(static_cast<std::size_t>(random() % 3000), '\0');
        for (char& c : junk) c = static_cast<char>(random());
        const std::string decoded = catalogueToUtf8(junk);
        // Decoding again must keep it: the result is valid UTF-8.
        EXPECT_EQ(catalogueToUtf8(decoded), decoded) << "round " << round;
        EXPECT_GE(decoded.size(), junk.size() / 4) << "round " << round;
    }
}

TEST(Utf16Codec, CodePage936BothWays) {
    const std::u16string wide = u"E:\\软件下载\\OS";
    const std::string gbk = "E:\\\xC8\xED\xBC\xFE\xCF\xC2\xD4\xD8\\OS";
    EXPECT_EQ(TextToUtf16(gbk), wide);
    EXPECT_EQ(Utf16ToText(wide), gbk);
    EXPECT_EQ(TextToUtf16(""), u"");
    EXPECT_EQ(Utf16ToText(u""), "");
    // Both stop at the first zero.
    EXPECT_EQ(TextToUtf16(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(Utf16ToText(std::u16string(u"ab\0cd", 5)), "ab");
    // The terminator is not part of the string; c_str() supplies the one zero unit.
    EXPECT_EQ(TextToUtf16("x").size(), 1u);
}

TEST(Utf16Codec, UnconvertibleInputIsReplacedNotDropped) {
    // Emoji (a surrogate pair) and a lone surrogate have no GBK form: "?" each.
    EXPECT_EQ(Utf16ToText(u"a\U0001F600b"), "a?b");
    EXPECT_EQ(Utf16ToText(std::u16string{u'a', static_cast<char16_t>(0xD800), u'b'}), "a?b");
    // A lead byte with no trail, and a byte GBK does not use.
    EXPECT_EQ(TextToUtf16("a\xC8"), u"a\uFFFD");
    EXPECT_EQ(TextToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
}

}  // namespace
}  // namespace ovelin::platform
