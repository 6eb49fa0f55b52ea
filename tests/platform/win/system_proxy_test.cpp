// The system's proxy on Windows: the current user's Internet settings, as WinHTTP reads them from
// the registry of the test's own Wine prefix (the binary value DefaultConnectionSettings that the
// Internet Options dialog writes).
// What Wine cannot show: an automatic configuration script or automatic detection resolved by
// WinHttpGetProxyForUrl (Wine has no script engine for it and no WPAD on this machine), and the
// settings a domain's group policy imposes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/proxy_source.h"

namespace ovelin::platform {
namespace {

constexpr const wchar_t* kConnections =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

void appendDword(std::string& bytes, DWORD value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendText(std::string& bytes, const std::string& text) {
    appendDword(bytes, static_cast<DWORD>(text.size()));
    bytes += text;
}

// The layout of DefaultConnectionSettings: a version mark, a change counter, the flags (1 direct,
// 2 a proxy, 4 a configuration script, 8 automatic detection), then the proxy, the bypass list
// and the script's address, each with its length before it.
void setConnectionSettings(DWORD flags, const std::string& proxy, const std::string& bypass) {
    std::string bytes;
    appendDword(bytes, 0x46);
    appendDword(bytes, 1);
    appendDword(bytes, flags);
    appendText(bytes, proxy);
    appendText(bytes, bypass);
    appendText(bytes, "");
    bytes.append(32, '\0');
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY,
                               reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

TEST(SystemProxy, TheCurrentUsersInternetSettingsNameTheProxy) {
    SystemProxy system;
    setConnectionSettings(1, "", "");
    EXPECT_TRUE(system.routeFor("http://example.org/x.iso").direct());

    setConnectionSettings(1 | 2, "127.0.0.1:3128", "localhost;*.corp.example;<local>");
    const ProxyRoute route = system.routeFor("http://example.org/x.iso");
    EXPECT_EQ(route.proxy, "http://127.0.0.1:3128");
    EXPECT_EQ(route.noProxy, "localhost,.corp.example");

    // A proxy per scheme: https takes its own.
    setConnectionSettings(1 | 2, "http=10.0.0.1:80;https=10.0.0.2:443", "");
    EXPECT_EQ(system.routeFor("http://example.org/").proxy, "http://10.0.0.1:80");
    EXPECT_EQ(system.routeFor("https://example.org/").proxy, "http://10.0.0.2:443");
    setConnectionSettings(1, "", "");
}

}  // namespace
}  // namespace ovelin::platform
