#include "storage/proxy_choice.h"

#include <charconv>

namespace ovelin::storage {
namespace {

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isHostName(std::string_view host) {
    // Only the first character is checked for a dot or hyphen.
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!isHostChar(c)) return false;
    return true;
}

bool isBracketedV6(std::string_view host) {
    // At least "[", two characters and "]", as in "[::]"; between the brackets only hex digits,
    // colons and dots are checked.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ':' && c != '.') return false;
    }
    return true;
}

// A user name as it may stand before "@" in an address: no separator of the address, no space,
// no control byte; percent escapes pass as they are.
bool isUserName(std::string_view user) {
    if (user.empty()) return false;
    for (char c : user) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '@' || c == '/' || c == '?' || c == '#' || c == '[' ||
            c == ']')
            return false;
    }
    return true;
}

std::optional<ProxyChoice> refuse(std::string* why, const char* text) {
    if (why != nullptr) *why = text;
    return std::nullopt;
}

}  // namespace

std::string ProxyChoice::text() const {
    switch (kind) {
        case Kind::None:
            return "none";
        case Kind::System:
            return "system";
        case Kind::Manual:
            break;
    }
    return "http://" + (user.empty() ? std::string() : user + "@") + host + ":" + std::to_string(port);
}

std::string ProxyChoice::address() const {
    return "http://" + host + ":" + std::to_string(port);
}

std::optional<ProxyChoice> ParseProxyChoice(std::string_view text, std::string* why) {
    if (text == "none") return ProxyChoice{};
    if (text == "system") return ProxyChoice{ProxyChoice::Kind::System, {}, 0, {}};
    constexpr std::string_view scheme = "http://";
    if (text.size() < scheme.size() || text.substr(0, scheme.size()) != scheme)
        return refuse(why, "not none, system or an http:// address");
    std::string_view rest = text.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    ProxyChoice choice{ProxyChoice::Kind::Manual, {}, 0, {}};
    // The last "@" splits, so "a@b@h:1" gives the user "a@b", which isUserName refuses.
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        // A password typed into the address would end up in the settings file in the clear.
        if (user.find(':') != std::string_view::npos)
            return refuse(why, "a password cannot be part of the address");
        if (!isUserName(user)) return refuse(why, "not a user name before @");
        choice.user = std::string(user);
        rest = rest.substr(at + 1);
    }
    // The last colon starts the port, so "[::1]:3128" keeps the IPv6 colons in the host.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return refuse(why, "no port");
    const std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (!isHostName(host) && !isBracketedV6(host)) return refuse(why, "not a host name or address");
    unsigned value = 0;
    // The checks after the parse refuse an empty port, trailing text such as "80x", an
    // out-of-range value and 0.
    const auto [last, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || last != port.data() + port.size() || value < 1 ||
        value > 65535)
        return refuse(why, "not a port from 1 to 65535");
    choice.host = std::string(host);
    choice.port = static_cast<std::uint16_t>(value);
    return choice;
}

bool IsNoProxyList(std::string_view text) {
    if (text.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // A leading, trailing or doubled comma leaves an empty item and fails the whole list; an
        // empty text is accepted.
        if (item.empty()) return false;
        for (char c : item) {
            if (!isHostChar(c) && c != ':' && c != '/' && c != '[' && c != ']' && c != '*') return false;
        }
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

}  // namespace ovelin::storage
