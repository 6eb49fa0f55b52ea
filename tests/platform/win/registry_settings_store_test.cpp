// The registry of the test's own Wine prefix (HKEY_LOCAL_MACHINE, both views).
// What Wine cannot show: UAC (Wine lets every program write HKLM, so the refusal a program without
// administrator rights gets on Windows is not seen), and registry reflection (gone since
// Windows 7; Wine accepts the calls and does nothing).
#include "platform/win/registry_settings_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win/win_file_system.h"
#include "platform/win/win_volumes.h"
#include "storage/download_folder.h"
#include "storage/download_location.h"
#include "storage/settings_table.h"
#include "storage/user_settings.h"

namespace ovelin::platform {
namespace {

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Sets a value with any type and bytes, as another program (or a damaged registry) might.
void setRawValue(const std::string& key, const std::string& name, DWORD type, const std::string& bytes,
                 REGSAM view = KEY_WOW64_64KEY) {
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                                nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(handle, wide(name).c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
}

std::string rawValue(const std::string& key, const std::string& name, DWORD& type, REGSAM view) {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(key).c_str(), 0, KEY_QUERY_VALUE | view, &handle) !=
        ERROR_SUCCESS)
        return "<no key>";
    BYTE data[512];
    DWORD size = sizeof data;
    const LSTATUS status = ::RegQueryValueExW(handle, wide(name).c_str(), nullptr, &type, data, &size);
    ::RegCloseKey(handle);
    if (status != ERROR_SUCCESS) return "<no value>";
    return std::string(reinterpret_cast<char*>(data), size);
}

TEST(RegistrySettingsStore, VekPathRoundTripInThe64BitView) {
    RegistrySettingsStore store;
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), "");  // a fresh prefix has none
    const std::string folder = "D:\\软件下载\\OS 😀";  // a character outside code page 936 too
    ASSERT_TRUE(WriteRegistryValue(store, "SOFTWARE\\VekKwu", "VekPath", folder));
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), folder);
    EXPECT_EQ(ReadRegistryText(store, "software\\vekkwu\\VEKPATH"), folder);  // names ignore case

    // Stored as REG_SZ text without a terminating zero, in the 64-bit view.
    DWORD type = REG_NONE;
    const std::string bytes = rawValue("SOFTWARE\\VekKwu", "VekPath", type, KEY_WOW64_64KEY);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    const std::wstring stored = L"D:\\软件下载\\OS 😀";
    EXPECT_EQ(bytes,
              std::string(reinterpret_cast<const char*>(stored.data()), stored.size() * sizeof(wchar_t)));
    EXPECT_EQ(rawValue("SOFTWARE\\VekKwu", "VekPath", type, KEY_WOW64_32KEY), "<no key>");

    // An empty folder is a value of length 0.
    ASSERT_TRUE(WriteRegistryValue(store, "SOFTWARE\\VekKwu", "VekPath", ""));
    EXPECT_EQ(rawValue("SOFTWARE\\VekKwu", "VekPath", type, KEY_WOW64_64KEY), "");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "VekPath"), std::string());
    EXPECT_EQ(store.read("SOFTWARE\\VekKwu", "NoSuchValue"), std::nullopt);
    EXPECT_EQ(store.read("SOFTWARE\\NoSuchKey", "VekPath"), std::nullopt);
}

TEST(RegistrySettingsStore, The32BitViewIsAPlaceOfItsOwn) {
    RegistrySettingsStore view64;
    RegistrySettingsStore view32(RegistrySettingsStore::View::Registry32);
    ASSERT_TRUE(view32.write("SOFTWARE\\VekKwuViews", "VekPath", "E:\\32"));
    ASSERT_TRUE(view64.write("SOFTWARE\\VekKwuViews", "VekPath", "E:\\64"));
    EXPECT_EQ(view32.read("SOFTWARE\\VekKwuViews", "VekPath"), "E:\\32");
    EXPECT_EQ(view64.read("SOFTWARE\\VekKwuViews", "VekPath"), "E:\\64");
    // The 64-bit view sees the 32-bit one where Windows keeps it.
    EXPECT_EQ(view64.read("SOFTWARE\\WOW6432Node\\VekKwuViews", "VekPath"), "E:\\32");
}

TEST(RegistrySettingsStore, TheDefaultValueAndOddNames) {
    RegistrySettingsStore store;
    ASSERT_TRUE(store.write("SOFTWARE\\VekKwuNames", "", "default"));
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwuNames\\"), "default");         // a trailing backslash
    EXPECT_FALSE(store.write(std::string("SOFTWARE\\VekKwu\0Names", 21), "x", "y"));  // never a shorter key
    EXPECT_EQ(store.read(std::string("SOFTWARE\\VekKwuNames\0x", 22), ""), std::nullopt);
}

// Values of another type or of a broken size give text by the same rule as on Linux (the bytes up
// to their first zero), and a folder that is no folder is replaced by the default.
TEST(RegistrySettingsStore, ValuesOfTheWrongTypeOrSize) {
    RegistrySettingsStore store;
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"dword", REG_DWORD, std::string("\x01\x00\x00\x00", 4), "\x01"},
        {"binary", REG_BINARY, std::string("C:\\x\0y", 6), "C:\\x"},
        {"zero dword", REG_DWORD, std::string(4, '\0'), ""},
        {"odd-sized string", REG_SZ, std::string("C\0:\0\\\0z", 7), "C:\\"},
        {"string with its zero", REG_SZ, std::string("D\0:\0\\\0\0\0", 8), "D:\\"},
        {"string with zeros inside", REG_SZ, std::string("D\0\0\0x\0\0\0", 8), "D"},
        {"expand string", REG_EXPAND_SZ, std::string("%\0T\0%\0", 6), "%T%"},
        {"multi string", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10), "a"},
        {"empty binary", REG_BINARY, "", ""},
    };
    for (const Case& c : cases) {
        setRawValue("SOFTWARE\\VekKwu", "VekPath", c.type, c.bytes);
        EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), c.text) << c.name;
    }

    // The download location then falls back to its default and stores it as text again.
    WinFileSystem fileSystem;
    WinVolumes volumes;
    storage::SettingsTable table(store);
    storage::DownloadLocation location(volumes, fileSystem, table);
    setRawValue("SOFTWARE\\VekKwu", "VekPath", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
    storage::DownloadFolder folder;
    const std::string chosen = location.ResolveDownloadDir(folder);
    EXPECT_EQ(folder.get(), chosen);
    EXPECT_NE(chosen, "\x01");
    DWORD type = REG_NONE;
    rawValue("SOFTWARE\\VekKwu", "VekPath", type, KEY_WOW64_64KEY);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadRegistryText(store, "SOFTWARE\\VekKwu\\VekPath"), chosen);
}

// The Windows 7 RTM test reads the prefix's own values; with the build set to 7600 it holds.
TEST(RegistrySettingsStore, Windows7RtmFromTheRealValues) {
    RegistrySettingsStore store;
    const std::string key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    if (ReadRegistryText(store, key + "\\CurrentVersion") != "6.1")
        GTEST_SKIP() << "the prefix is not Windows 7";
    EXPECT_FALSE(IsWindows7Rtm(store));  // Wine's Windows 7 is SP1, build 7601
    setRawValue(key, "CurrentBuild", REG_SZ, std::string("7\0006\0000\0000\0\0\0", 10));
    EXPECT_TRUE(IsWindows7Rtm(store));
}

// The settings of "设置" beside VekPath, as text a user can read in regedit; a value another
// program wrote with another type (a REG_DWORD) reads as the default and is reported once.
TEST(RegistrySettingsStore, TheUserSettingsAreTextBesideVekPath) {
    RegistrySettingsStore store;
    std::vector<std::string> notes;
    storage::SettingsTable table(store,
                                 [&](const storage::SettingNote& note) { notes.push_back(note.name); });
    storage::UserSettings settings(table);
    ASSERT_EQ(settings.set("speed-limit", "2M"), storage::UserSettings::Change::Done);
    ASSERT_EQ(settings.set("proxy", "http://li@proxy.lan:3128"), storage::UserSettings::Change::Done);
    DWORD type = REG_NONE;
    // REG_SZ holds UTF-16 text: a byte pair per digit, no terminating zero.
    std::string utf16;
    for (char digit : std::string("2097152")) utf16 += {digit, '\0'};
    EXPECT_EQ(rawValue("SOFTWARE\\VekKwu", "SpeedLimit", type, KEY_WOW64_64KEY), utf16);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(settings.speedLimit(), 2 * 1024 * 1024);
    EXPECT_EQ(settings.proxy().text(), "http://li@proxy.lan:3128");

    setRawValue("SOFTWARE\\VekKwu", "Connections", REG_DWORD, std::string("\x08\0\0\0", 4));
    EXPECT_EQ(settings.connections(), 16);
    EXPECT_EQ(settings.connections(), 16);
    EXPECT_EQ(notes, std::vector<std::string>{"Connections"});
}

}  // namespace
}  // namespace ovelin::platform
