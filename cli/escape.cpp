/*
 * Makes a byte string printable on one line by replacing tab, CR, LF, backslash and other control
 * bytes with C-style escapes, in a single pass.
 */
#include "cli/escape.h"

#include <cstdio>

namespace ovelin::cli {

std::string escapeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Reading bytes as unsigned char matters: a signed byte from 0x80 up would be negative, pass
    // the `c < 0x20` test and be escaped, which would break UTF-8 text.
    for (unsigned char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // Other control bytes become \xHH with uppercase hex, e.g. byte 0x07 gives \x07;
                // five chars hold those four plus the terminator.
                if (c < 0x20 || c == 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

}  // namespace ovelin::cli
