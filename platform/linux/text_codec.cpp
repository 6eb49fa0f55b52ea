#include "platform/text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/utf8_check.h"

namespace ovelin::platform {

namespace {

// One iconv conversion. Where the input holds a sequence the source encoding does not know, or a
// character the target cannot hold, `replacement` is written and the input moves on by
// `skip(position)` bytes, so junk never stops or hangs a conversion.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    template <typename Skip>
    std::string run(std::string_view input, std::string_view replacement, Skip skip) {
        std::string output;
        if (m_cd == reinterpret_cast<iconv_t>(-1) || input.empty()) return output;
        output.reserve(input.size() * 3 / 2 + 16);
        char buffer[8192];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            // The input goes in small pieces: the cost of one call then never depends on how much
            // input is left (some iconv wrappers look at all of it on every call, and junk makes a
            // call per bad byte).
            const std::size_t piece = std::min(inLeft, kPieceBytes);
            std::size_t pieceLeft = piece;
            const std::size_t result = ::iconv(m_cd, &in, &pieceLeft, &out, &outLeft);
            const int error = errno;
            inLeft -= piece - pieceLeft;
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
            // A sequence cut by the end of a piece (not of the input) is read whole with the next.
            if (error == EINVAL && pieceLeft < inLeft) continue;
            // EILSEQ: an invalid or unconvertible sequence; EINVAL: cut short at the end.
            output += replacement;
            const std::size_t step = error == EINVAL ? inLeft : std::min(inLeft, skip(in, inLeft));
            in += step;
            inLeft -= step;
            ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // Flush any shift state.
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        ::iconv(m_cd, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        return output;
    }

  private:
    // Longer than any sequence of the encodings used (4 bytes), so a piece always makes progress.
    static constexpr std::size_t kPieceBytes = 256;
    iconv_t m_cd;
};

std::size_t oneByte(const char*, std::size_t) {
    return 1;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string catalogueToUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    Converter converter("UTF-8", "GB18030");
    return converter.run(bytes, kReplacementUtf8, oneByte);
}

std::u16string TextToUtf16(std::string_view text) {
    text = text.substr(0, text.find('\0'));  // the text ends at its terminator
    Converter converter("UTF-16LE", "CP936");
    const std::string bytes = converter.run(text, std::string_view("\xFD\xFF", 2), oneByte);
    std::u16string result;
    result.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return result;
}

std::string Utf16ToText(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    Converter converter("CP936", "UTF-16LE");
    // A character GBK cannot hold becomes "?" (as the Windows conversion does); a pair of
    // surrogates is skipped whole, a lone one alone.
    return converter.run(bytes, "?", [](const char* at, std::size_t left) -> std::size_t {
        const auto unitAt = [at](std::size_t i) {
            return static_cast<char16_t>(static_cast<unsigned char>(at[i]) |
                                         (static_cast<unsigned char>(at[i + 1]) << 8));
        };
        if (left < 4) return 2;
        const char16_t lead = unitAt(0);
        const char16_t trail = unitAt(2);
        return lead >= 0xD800 && lead <= 0xDBFF && trail >= 0xDC00 && trail <= 0xDFFF ? 4 : 2;
    });
}

}  // namespace ovelin::platform
