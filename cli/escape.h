#pragma once

#include <string>
#include <string_view>

namespace ovelin::cli {

// Makes blanks and control bytes visible: bytes below 0x20, 0x7F and the backslash become C
// escapes (\t, \r, \n, \\, \xHH); every other byte is kept.
std::string escapeBytes(std::string_view text);

}  // namespace ovelin::cli
