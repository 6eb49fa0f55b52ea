/*
 * Derives a download's file name from its address the way aria2 would, so it can be settled before
 * aria2 starts. AddressFileName cuts the scheme, query and fragment and takes the text after the
 * path's last slash. percentDecoded and hexValue decode its complete percent escapes. The result
 * is refused unless isUtf8 accepts it and it holds no separator or control byte. The helpers keep
 * no state.
 */
#include "download/address_name.h"

namespace ovelin::download {

namespace {

// Value 0 to 15 of one hex digit in either case, or -1 for anything else; percentDecoded uses -1
// to leave an escape undecoded.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// aria2 decodes only complete escapes; "%2", "%zz" stay as written.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end, or "%4g", is copied byte for
        // byte. Example: "a%20b" gives "a b", and "%2F" decodes to '/', which AddressFileName then
        // refuses.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0, C1 and F5 to FF never start a sequence, and a lone continuation byte (80 to BF)
        // lands in the final else too.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte, at i + extra, must exist, so a lead byte cut off at the end of
        // the name fails.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((extra == 2 && point < 0x800) || (extra == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> AddressFileName(std::string_view url, std::size_t nameLimit) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t pathStart = rest.find('/');
    if (pathStart == std::string_view::npos) return std::nullopt;
    const std::string_view path = rest.substr(pathStart);
    const std::string name = percentDecoded(path.substr(path.rfind('/') + 1));
    if (name.empty() || name == "." || name == ".." || name.size() > nameLimit || !isUtf8(name)) {
        return std::nullopt;
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Checked after decoding, so an escaped separator, NUL or other control byte ("%2F",
        // "%00") is refused like a literal one.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return std::nullopt;
    }
    return name;
}

}  // namespace ovelin::download
