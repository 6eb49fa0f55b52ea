#pragma once

#include <string>
#include <string_view>

namespace ovelin::platform {

// How one request reaches its server: directly, or through an HTTP proxy.
struct ProxyRoute {
    std::string proxy;     // "http://host:port", without credentials; empty: directly
    std::string user;      // empty: the proxy asks for none
    std::string password;  // never logged, stored in the clear or put on a command line
    std::string noProxy;   // hosts reached directly all the same, comma-separated as curl takes them

    bool direct() const { return proxy.empty(); }
};

// Says which route a request takes. Asked from the catalogue loader's thread and the window's, so
// an implementation must be safe to use from several threads.
class ProxySource {
  public:
    virtual ~ProxySource() = default;
    virtual ProxyRoute routeFor(const std::string& url) const = 0;
};

// A proxy as environment variables and system settings write it ("host:port",
// "http://user:secret@host:port/") as a route: the scheme defaults to http, credentials are taken
// apart (percent escapes kept), a trailing slash dropped. Empty when `text` names no host.
ProxyRoute RouteFromProxyText(std::string_view text);

// The proxy the system names, where the system names one: on Linux the environment variables
// (http_proxy for http, https_proxy or HTTPS_PROXY for https, then all_proxy or ALL_PROXY;
// no_proxy or NO_PROXY), read when asked; on Windows the current user's Internet settings.
class SystemProxy : public ProxySource {
  public:
    ProxyRoute routeFor(const std::string& url) const override;
};

}  // namespace ovelin::platform
