#include <windows.h>
#include <winhttp.h>

#include "platform/proxy_source.h"
#include "platform/win/wide_text.h"

namespace ovelin::platform {
namespace {

std::string takeText(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = win::Narrow(text);
    GlobalFree(text);
    return utf8;
}

// The Internet settings name proxies as "host:port", "http=host:port;https=host:port" or a list
// separated by blanks or semicolons; the first that serves `url`'s scheme is taken.
std::string proxyForScheme(const std::string& list, const std::string& url) {
    const std::string scheme = url.substr(0, url.find(':'));
    std::string fallback;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of("; ", start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            if (fallback.empty()) fallback = item;
        } else if (item.substr(0, equals) == scheme) {
            return item.substr(equals + 1);
        }
    }
    return fallback;
}

// "<local>" stands for host names without a dot; curl's list takes neither it nor blanks.
std::string bypassList(std::string text) {
    std::string list;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("; ,", start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty() || item == "<local>") continue;
        if (item.starts_with("*.")) item.erase(0, 1);
        list += (list.empty() ? "" : ",") + item;
    }
    return list;
}

}  // namespace

// The current user's Internet settings. An automatic configuration (a script's address, or
// automatic detection) is asked for the proxy of `url` through WinHTTP; when it gives no answer the
// fixed proxy of the settings is used, if any.
ProxyRoute SystemProxy::routeFor(const std::string& url) const {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
    const std::string autoConfigUrl = takeText(config.lpszAutoConfigUrl);
    std::string proxy = takeText(config.lpszProxy);
    std::string bypass = takeText(config.lpszProxyBypass);
    if (config.fAutoDetect || !autoConfigUrl.empty()) {
        HINTERNET session = WinHttpOpen(L"Ovelin", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                        WINHTTP_NO_PROXY_BYPASS, 0);
        if (session != nullptr) {
            WINHTTP_AUTOPROXY_OPTIONS options{};
            const std::wstring scriptAddress = win::Widen(autoConfigUrl);
            if (!autoConfigUrl.empty()) {
                options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
                options.lpszAutoConfigUrl = scriptAddress.c_str();
            } else {
                options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
                options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            }
            options.fAutoLogonIfChallenged = TRUE;
            WINHTTP_PROXY_INFO info{};
            if (WinHttpGetProxyForUrl(session, win::Widen(url).c_str(), &options, &info)) {
                const std::string answered = takeText(info.lpszProxy);
                const std::string answeredBypass = takeText(info.lpszProxyBypass);
                if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY) {
                    proxy.clear();
                } else if (!answered.empty()) {
                    proxy = answered;
                    bypass = answeredBypass;
                }
            }
            WinHttpCloseHandle(session);
        }
    }
    ProxyRoute route = RouteFromProxyText(proxyForScheme(proxy, url));
    if (!route.direct()) route.noProxy = bypassList(bypass);
    return route;
}

}  // namespace ovelin::platform
