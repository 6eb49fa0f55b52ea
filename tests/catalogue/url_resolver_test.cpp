/*
 * Checks the pieces that pick an entry's download address. IsBlank counts only ASCII and
 * ideographic spaces as blank, and the Windows facts are read from a system's command interpreter
 * version. IsDownloadableAddress accepts only http, https, ftp and sftp addresses.
 * ResolveEntrySource chooses the address key for the running Windows, falls back to SoftUrl, and
 * takes the checksum of the chosen key only.
 */
#include "catalogue/url_resolver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "catalogue/catalogue_helpers.h"
#include "platform/fake/fake_system_info.h"
#include "tests/support/temp_dir.h"

namespace ovelin::catalogue {
namespace {

using platform::FakeSystemInfo;

TEST(Blank, SpacesAndIdeographicSpacesOnly) {
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_TRUE(IsBlank("\xE3\x80\x80 \xE3\x80\x80"));
    EXPECT_FALSE(IsBlank(" x "));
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
        EXPECT_EQ(IsModernWindows(c.system), c.modern) << c.system.commandInterpreterVersion();
        EXPECT_EQ(IsWindows64(c.system), c.is64) << c.system.commandInterpreterVersion();
    }
    FakeSystemInfo odd;
    for (const char* version : {"", "6.", "6.10", "11.0.1", "6.4.9"}) {
        odd.setCommandInterpreterVersion(version);
        const std::string_view v = version;
        // Empty and half-written versions are not modern. A two-digit minor part, a third part and
        // a higher major number all are.
        EXPECT_EQ(IsModernWindows(odd), v == "6.10" || v == "11.0.1" || v == "6.4.9") << version;
    }
}

struct AddressCase {
    const char* url;
    bool accepted;
};

TEST(DownloadableAddress, OnlySchemesAria2Downloads) {
    // The scheme is matched whatever its letter case, but it must start the text. A leading dash
    // (which aria2 would read as an option), a leading blank, a bare scheme with no host and an
    // address with no scheme are all refused.
    const AddressCase cases[] = {
        {"http://h/x", true},
        {"HTTPS://h/x", true},
        {"ftp://h/x", true},
        {"sftp://h/x", true},
        {"--dir=/etc", false},
        {"-o/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"magnet:?xt=urn:btih:00", false},
        {" http://h/x", false},
        {"http://", false},
        {"", false},
        {"h/x.iso", false},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(IsDownloadableAddress(c.url), c.accepted) << c.url;
    }
}

// Each checksum is filled with its own digit, so a result shows which key it was read from.
const std::string kSha(64, 'a');
const std::string kSha64(64, 'b');
const std::string kMd5x86(32, 'c');

class ResolveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // [All] has every address and three checksums, and [NoX64] has a blank 64-bit address.
        // [Nothing] has only a 32-bit address, and [OnlyGeneral] has SoftUrl alone.
        std::string text = "[All]\r\nx64SoftUrl=http://h/x64\r\nx86SoftUrl=http://h/x86\r\n";
        text += "NT5SoftUrl=http://h/nt5\r\nSoftUrl=http://h/any\r\n";
        text += "SHA256=" + kSha + "\r\nx64SHA256=" + kSha64 + "\r\nx86MD5=" + kMd5x86 + "\r\n";
        // The x64SoftUrl value is an ideographic space followed by a space, which IsBlank counts
        // as blank.
        text += "[NoX64]\r\nx64SoftUrl=\xE3\x80\x80 \r\nx86SoftUrl=http://h/x86\r\nSoftUrl=http://h/any\r\n";
        text += "x64SHA256=" + kSha64 + "\r\nSHA256=" + kSha + "\r\n";
        text += "[Nothing]\r\nx86SoftUrl=http://h/x86\r\n";
        text += "[OnlyGeneral]\r\nSoftUrl=http://h/any\r\n";
        std::ofstream(m_catalogue) << text;
    }
    testing::TempDir m_dir;
    // The .dll name does not matter: the file holds INI text and is read as such.
    std::string m_catalogue = m_dir.file("dir.dll");
    IniFile m_ini;
};

TEST_F(ResolveTest, PicksTheKeyForThisWindowsThenFallsBackToSoftUrl) {
    using platform::DigestAlgorithm;
    struct Case {
        FakeSystemInfo system;
        const char* entry;
        const char* url;
        const char* key;
        std::optional<ExpectedChecksum> checksum;  // only ever the chosen address's own
    };
    // On Vista and XP the NT5 address gets no checksum, even though [All] has a plain SHA256,
    // because the general checksum goes only with SoftUrl. A missing section, or one with no
    // usable address, still reports the key SoftUrl with an empty url.
    const Case cases[] = {
        {FakeSystemInfo::windows10_64(), "All", "http://h/x64", "x64SoftUrl",
         ExpectedChecksum{DigestAlgorithm::Sha256, kSha64}},
        {FakeSystemInfo::windows7Rtm32(), "All", "http://h/x86", "x86SoftUrl",
         ExpectedChecksum{DigestAlgorithm::Md5, kMd5x86}},
        {FakeSystemInfo::windows10_32(), "All", "http://h/x86", "x86SoftUrl",
         ExpectedChecksum{DigestAlgorithm::Md5, kMd5x86}},
        {FakeSystemInfo::windowsVista32(), "All", "http://h/nt5", "NT5SoftUrl", std::nullopt},
        {FakeSystemInfo::windowsXp32(), "All", "http://h/nt5", "NT5SoftUrl", std::nullopt},
        // A blank 64-bit address falls back to SoftUrl, never to the 32-bit one, and takes the
        // fallback's checksum, not the 64-bit address's.
        {FakeSystemInfo::windows10_64(), "NoX64", "http://h/any", "SoftUrl",
         ExpectedChecksum{DigestAlgorithm::Sha256, kSha}},
        {FakeSystemInfo::windows10_64(), "Nothing", "", "SoftUrl", std::nullopt},
        {FakeSystemInfo::windowsXp32(), "OnlyGeneral", "http://h/any", "SoftUrl", std::nullopt},
        {FakeSystemInfo::windows10_64(), "Missing", "", "SoftUrl", std::nullopt},
        // The reader's rules for names: letter case and blanks around the name do not matter.
        {FakeSystemInfo::windows10_64(), " all\t", "http://h/x64", "x64SoftUrl",
         ExpectedChecksum{DigestAlgorithm::Sha256, kSha64}},
    };
    for (const Case& c : cases) {
        // ReadCatalogueEntry looks the section up through the shared IniFile. ResolveEntrySource
        // then picks from what it read for the given system.
        const EntrySource source =
            ResolveEntrySource(ReadCatalogueEntry(m_ini, m_catalogue, c.entry), c.system);
        EXPECT_EQ(source.url, c.url) << c.entry;
        EXPECT_EQ(source.key, c.key) << c.entry;
        EXPECT_EQ(source.checksum, c.checksum) << c.entry;
    }
}

}  // namespace
}  // namespace ovelin::catalogue
