/*
 * Tests how a catalogue entry's download address is chosen for the Windows the program runs on,
 * using fake system information. IsBlank decides which values count as empty, and IsModernWindows
 * and IsWindows64 classify the system. ResolveEntryUrl combines both to pick a key from an INI
 * catalogue written to a temporary file.
 */
#include "download/url_resolver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fake/fake_system_info.h"
#include "tests/support/temp_dir.h"

namespace ovelin::download {
namespace {

using platform::FakeSystemInfo;

TEST(Blank, SpacesAndIdeographicSpacesOnly) {
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    // The three bytes are the UTF-8 ideographic space, so full-width and ASCII spaces may be
    // mixed.
    EXPECT_TRUE(IsBlank("\xE3\x80\x80 \xE3\x80\x80"));
    EXPECT_FALSE(IsBlank(" x "));
    // Only the ASCII space and the ideographic space count; a tab makes a value non-blank.
    EXPECT_FALSE(IsBlank("\t"));
    EXPECT_FALSE(IsBlank("\xE3\x80"));  // a cut ideographic space is not a blank
}

TEST(WindowsFacts, ModernAndWidthFromTheSystem) {
    struct Case {
        FakeSystemInfo system;
        bool modern;
        bool is64;
    };
    const Case cases[] = {
        {FakeSystemInfo::windowsXp32(), false, false},  {FakeSystemInfo::windowsVista32(), false, false},
        {FakeSystemInfo::windows7Rtm32(), true, false}, {FakeSystemInfo::windows10_32(), true, false},
        {FakeSystemInfo::windows10_64(), true, true},
    };
    for (const Case& c : cases) {
        // The interpreter version is printed on failure to tell the cases apart.
        EXPECT_EQ(IsModernWindows(c.system), c.modern) << c.system.commandInterpreterVersion();
        EXPECT_EQ(IsWindows64(c.system), c.is64) << c.system.commandInterpreterVersion();
    }
    FakeSystemInfo odd;
    // An empty or truncated version is not modern; a two-digit minor and a version with three
    // parts are accepted.
    for (const char* version : {"", "6.", "6.10", "11.0.1", "6.4.9"}) {
        odd.setCommandInterpreterVersion(version);
        const std::string_view v = version;
        EXPECT_EQ(IsModernWindows(odd), v == "6.10" || v == "11.0.1" || v == "6.4.9") << version;
    }
}

class ResolveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream out(m_catalogue);
        // CRLF line ends, as in a Windows-written file; NoX64's x64SoftUrl holds only an
        // ideographic and an ASCII space, which IsBlank treats as empty.
        out << "[All]\r\nx64SoftUrl=http://h/x64\r\nx86SoftUrl=http://h/x86\r\nNT5SoftUrl=http://h/nt5\r\n"
               "SoftUrl=http://h/any\r\n"
               "[NoX64]\r\nx64SoftUrl=\xE3\x80\x80 \r\nx86SoftUrl=http://h/x86\r\nSoftUrl=http://h/any\r\n"
               "[Nothing]\r\nx86SoftUrl=http://h/x86\r\n"
               "[OnlyGeneral]\r\nSoftUrl=http://h/any\r\n";
    }
    testing::TempDir m_dir;
    std::string m_catalogue = m_dir.file("dir.dll");
    // One reader shared by every lookup in a test.
    catalogue::IniFile m_ini;
};

TEST_F(ResolveTest, PicksTheKeyForThisWindowsThenFallsBackToSoftUrl) {
    struct Case {
        FakeSystemInfo system;
        const char* entry;
        const char* url;
    };
    // 64-bit Windows uses x64SoftUrl, modern 32-bit uses x86SoftUrl, and XP and Vista use
    // NT5SoftUrl. When that key is missing or blank, SoftUrl is used. With neither, or a missing
    // section, the result is empty.
    const Case cases[] = {
        {FakeSystemInfo::windows10_64(), "All", "http://h/x64"},
        {FakeSystemInfo::windows7Rtm32(), "All", "http://h/x86"},
        {FakeSystemInfo::windows10_32(), "All", "http://h/x86"},
        {FakeSystemInfo::windowsVista32(), "All", "http://h/nt5"},
        {FakeSystemInfo::windowsXp32(), "All", "http://h/nt5"},
        // A blank 64-bit address falls back to SoftUrl, never to the 32-bit one.
        {FakeSystemInfo::windows10_64(), "NoX64", "http://h/any"},
        {FakeSystemInfo::windows10_64(), "Nothing", ""},
        {FakeSystemInfo::windowsXp32(), "OnlyGeneral", "http://h/any"},
        {FakeSystemInfo::windows10_64(), "Missing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveEntryUrl(m_ini, m_catalogue, c.entry, c.system), c.url) << c.entry;
    }
}

}  // namespace
}  // namespace ovelin::download
