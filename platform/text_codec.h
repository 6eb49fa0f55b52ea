#pragma once

#include <string>
#include <string_view>

namespace ovelin::platform {

// Catalogue bytes to UTF-8: kept as they are when they start with a UTF-8 byte-order mark
// (which is removed) or are valid UTF-8, otherwise decoded as GB18030 (a superset of GBK).
std::string catalogueToUtf8(std::string_view bytes);

// Conversions between 8-bit text in code page 936 (GBK) and UTF-16. An empty text gives an
// empty string; Utf16ToText stops at the first zero unit.
std::u16string TextToUtf16(std::string_view text);
std::string Utf16ToText(std::u16string_view text);

}  // namespace ovelin::platform
