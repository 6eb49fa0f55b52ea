// The text codec on any bytes: catalogue text always decodes to valid UTF-8 (decoding it again
// keeps it), and GBK text survives a round trip through UTF-16 once it has been through it once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_codec.h"

using namespace ovelin::platform;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Bytes after a byte-order mark are taken as they are; anything else ends up as valid UTF-8,
    // which decoding again keeps (less a byte-order mark it may have decoded to).
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string utf8 = catalogueToUtf8(bytes);
    if (!bytes.starts_with(bom))
        require(catalogueToUtf8(utf8) == (utf8.starts_with(bom) ? utf8.substr(3) : utf8));

    // Text of code page 936 to UTF-16 and back: after one round, a second changes nothing.
    const std::string text = Utf16ToText(TextToUtf16(bytes));
    require(Utf16ToText(TextToUtf16(text)) == text);

    // UTF-16 units straight from the input (odd byte dropped) to text and back.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string back = Utf16ToText(units);
    require(Utf16ToText(TextToUtf16(back)) == back);
    return 0;
}
