// Run once per Windows release a Wine prefix reports (OVELIN_EXPECT_WINDOWS names it; ctest
// copies the prefix made for that release): the system facts come back as that release gives
// them, and the 64-bit program takes the 64-bit address with its fallback whatever the release.
// The 32-bit branches (x86 and NT5 addresses) cannot be shown by a 64-bit program under a 64-bit
// Wine; the fakes prove them in tests/catalogue/url_resolver_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "catalogue/ini_file.h"
#include "catalogue/url_resolver.h"
#include "platform/registry.h"
#include "platform/win/registry_settings_store.h"
#include "platform/win/win_system_info.h"
#include "tests/support/temp_dir.h"

namespace ovelin::platform {
namespace {

struct Release {
    std::string name;
    std::string currentVersion;
    std::string currentBuild;
    std::string commandInterpreter;  // its first characters decide "modern Windows"
    bool modern;
};

// What Wine 8's prefixes report. Windows 10 itself keeps "6.3" in CurrentVersion for old
// programs and its own cmd.exe carries "10.0.<build>..."; Wine writes "10.0", and its cmd.exe has
// no version resource, so the interpreter's version comes from RtlGetVersion there.
const Release kReleases[] = {
    {"winxp64", "5.2", "3790", "5.2.3790.0", false},
    {"win7", "6.1", "7601", "6.1.7601.0", true},
    {"win10", "10.0", "18362", "10.0.18362.0", true},
};

const Release* expectedRelease() {
    const char* name = std::getenv("OVELIN_EXPECT_WINDOWS");
    for (const Release& release : kReleases) {
        if (name != nullptr && release.name == name) return &release;
    }
    return nullptr;
}

TEST(WindowsRelease, FactsAsTheReleaseReportsThem) {
    const Release* release = expectedRelease();
    ASSERT_NE(release, nullptr) << "OVELIN_EXPECT_WINDOWS must name one of winxp64, win7, win10";
    WinSystemInfo system;
    EXPECT_EQ(system.windowsCurrentVersion(), release->currentVersion);
    EXPECT_EQ(system.windowsCurrentBuild(), release->currentBuild);
    EXPECT_EQ(system.commandInterpreterVersion(), release->commandInterpreter);
    EXPECT_TRUE(system.is64BitOs());
    EXPECT_EQ(catalogue::IsModernWindows(system), release->modern);
    EXPECT_TRUE(catalogue::IsWindows64(system));

    // The same values through the settings store, as the Windows 7 RTM test reads them.
    RegistrySettingsStore store;
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\CurrentVersion"),
              release->currentVersion);
    EXPECT_FALSE(IsWindows7Rtm(store));  // no prefix is Windows 7 without its service pack
}

TEST(WindowsRelease, The64BitProgramTakesThe64BitAddressAndItsFallback) {
    ASSERT_NE(expectedRelease(), nullptr);
    testing::TempDir dir;
    const std::string copy = dir.file("dir.dll");
    std::ofstream(copy)
        << "[All]\r\nx64SoftUrl=http://h/x64\r\nx86SoftUrl=http://h/x86\r\nNT5SoftUrl=http://h/nt5\r\n"
           "SoftUrl=http://h/any\r\n"
           "[NoX64]\r\nx64SoftUrl= \r\nx86SoftUrl=http://h/x86\r\nNT5SoftUrl=http://h/nt5\r\n"
           "SoftUrl=http://h/any\r\n";
    catalogue::IniFile ini;
    WinSystemInfo system;
    const catalogue::EntrySource all =
        catalogue::ResolveEntrySource(catalogue::ReadCatalogueEntry(ini, copy, "All"), system);
    EXPECT_EQ(all.url, "http://h/x64");
    EXPECT_EQ(all.key, "x64SoftUrl");
    const catalogue::EntrySource fallback =
        catalogue::ResolveEntrySource(catalogue::ReadCatalogueEntry(ini, copy, "NoX64"), system);
    EXPECT_EQ(fallback.url, "http://h/any");
    EXPECT_EQ(fallback.key, "SoftUrl");
}

}  // namespace
}  // namespace ovelin::platform
