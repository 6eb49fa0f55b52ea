#include "platform/proxy_source.h"

namespace ovelin::platform {

ProxyRoute RouteFromProxyText(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const std::size_t scheme = text.find("://");
    std::string_view rest = scheme == std::string_view::npos ? text : text.substr(scheme + 3);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    ProxyRoute route;
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view credentials = rest.substr(0, at);
        const std::size_t colon = credentials.find(':');
        route.user = std::string(credentials.substr(0, colon));
        if (colon != std::string_view::npos) route.password = std::string(credentials.substr(colon + 1));
        rest = rest.substr(at + 1);
    }
    if (rest.empty() || rest.front() == ':') return {};
    route.proxy = "http://" + std::string(rest);
    return route;
}

}  // namespace ovelin::platform
