#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::storage {

// How the program reaches the network: directly (the default), through the proxy the system
// names, or through one HTTP proxy the user gave. Its text form is what the settings store keeps
// and what the command line takes: "none", "system" or "http://[user@]host:port". A password is
// never part of it: it is kept where the platform keeps secrets, or asked for.
struct ProxyChoice {
    enum class Kind { None, System, Manual };

    Kind kind = Kind::None;
    std::string host;  // Manual: a host name, an IPv4 address or a bracketed IPv6 address
    std::uint16_t port = 0;
    std::string user;  // Manual: empty when the proxy asks for no credentials

    // "none", "system" or "http://[user@]host:port".
    std::string text() const;
    // "http://host:port", without the user: what a downloader is told.
    std::string address() const;

    bool operator==(const ProxyChoice&) const = default;
};

// The choice a text names; nothing when it names none. `why` (when given) then says what is wrong.
std::optional<ProxyChoice> ParseProxyChoice(std::string_view text, std::string* why = nullptr);

// What a proxy setting may be, for a refusal.
inline constexpr std::string_view kProxyValues = "none, system or http://[user@]host:port (port 1 to 65535)";

// A bypass list: host names, domains (".example.org"), addresses or networks ("10.0.0.0/8"),
// separated by commas, as curl's and aria2's no-proxy lists take them. Empty: nothing bypassed.
bool IsNoProxyList(std::string_view text);

inline constexpr std::string_view kNoProxyValues =
    "a comma-separated list of host names, domains or addresses, without spaces (empty: none)";

}  // namespace ovelin::storage
