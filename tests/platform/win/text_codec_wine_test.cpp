// The catalogue decoding under Wine, which has no code page 54936 (GB18030): its one- and
// two-byte sequences are decoded with code page 936 and the four-byte ones beyond the first plane
// by their numbering; the first plane's four-byte sequences (rare characters GBK lacks) cannot be
// shown here and become U+FFFD. On Windows the system's own GB18030 table decodes them all
// (tests/platform/text_codec_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/text_codec.h"

namespace ovelin::platform {
namespace {

const std::string kGbkStore = "\xC8\xED\xBC\xFE\xC9\xCC\xB5\xEA";
const std::string kUtf8Store = "软件商店";

TEST(CatalogueToUtf8UnderWine, DecodesByBomValidityOrGb18030) {
    wchar_t unit = 0;
    const bool systemGb18030 = ::MultiByteToWideChar(54936, 0, "\x81\x30\x81\x30", 4, &unit, 1) == 1;
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "[Config]\r\nstate=1\r\n", "[Config]\r\nstate=1\r\n"},
        {"utf-8 kept", "name=" + kUtf8Store, "name=" + kUtf8Store},
        {"bom removed", "\xEF\xBB\xBF[" + kUtf8Store + "]", "[" + kUtf8Store + "]"},
        {"gbk decoded", "[" + kGbkStore + "]\nstate=1", "[" + kUtf8Store + "]\nstate=1"},
        {"first-plane four-byte", "\x81\x30\x81\x30", systemGb18030 ? "\xC2\x80" : "\xEF\xBF\xBD"},
        {"four-byte beyond the first plane", "\x95\x32\x82\x36", "\xF0\xA0\x80\x80"},  // U+20000
        {"last code point", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},                   // U+10FFFF
        {"past the last code point", "\xE3\x32\x9A\x36", "\xEF\xBF\xBD"},
        {"0x80 is no GB18030 character", "a\x80", "a\xEF\xBF\xBD"},
        {"zero bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "蜡"},
        {"lone lead byte at the end", kGbkStore + "\xC8", kUtf8Store + "\xEF\xBF\xBD"},
        {"bad trail byte", "\xC8\x20" + kGbkStore, "\xEF\xBF\xBD " + kUtf8Store},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogueToUtf8(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace ovelin::platform
