#include <cstdlib>

#include "platform/proxy_source.h"

namespace ovelin::platform {
namespace {

std::string variable(const char* name, const char* other = nullptr) {
    const char* value = std::getenv(name);
    if ((value == nullptr || *value == '\0') && other != nullptr) value = std::getenv(other);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

// As curl and aria2 read them: http_proxy in lower case only (HTTP_PROXY can be set by a web
// server's CGI from a request header), the others in either case.
ProxyRoute SystemProxy::routeFor(const std::string& url) const {
    std::string text;
    if (url.starts_with("https://")) {
        text = variable("https_proxy", "HTTPS_PROXY");
    } else if (url.starts_with("http://")) {
        text = variable("http_proxy");
    } else if (url.starts_with("ftp://")) {
        text = variable("ftp_proxy", "FTP_PROXY");
    }
    if (text.empty()) text = variable("all_proxy", "ALL_PROXY");
    ProxyRoute route = RouteFromProxyText(text);
    if (!route.direct()) route.noProxy = variable("no_proxy", "NO_PROXY");
    return route;
}

}  // namespace ovelin::platform
