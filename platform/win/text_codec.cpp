#include "platform/text_codec.h"

#include <windows.h>

#include "platform/utf8_check.h"
#include "platform/win/wide_text.h"

namespace ovelin::platform {

namespace {

constexpr UINT kGbk = 936;
constexpr UINT kGb18030 = 54936;
constexpr wchar_t kReplacement = 0xFFFD;

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the byte sequence at `p` by the structure of the code page (1, 2 or, for
// GB18030, 4 bytes); 0 when the byte there starts none.
std::size_t sequenceLength(const unsigned char* p, std::size_t left, bool gb18030) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    if (c == 0x80) return gb18030 ? 0 : 1;  // code page 936 has the euro sign there
    if (c == 0xFF || left < 2) return 0;
    const unsigned char trail = p[1];
    if (inRange(trail, 0x40, 0xFE) && trail != 0x7F) return 2;
    if (gb18030 && inRange(trail, 0x30, 0x39) && left >= 4 && inRange(p[2], 0x81, 0xFE) && inRange(p[3], 0x30, 0x39))
        return 4;
    return 0;
}

bool convert(UINT codePage, const char* bytes, std::size_t size, std::wstring& out) {
    const int length = static_cast<int>(size);
    const int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (units <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(units));
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, out.data() + at, units);
    return true;
}

// Decodes `text` with `codePage`. Runs of well-formed sequences go to the system in one call;
// a byte that starts no sequence, and a sequence the system does not map, become U+FFFD and the
// decoding goes on one byte further, so junk never stops or hangs a conversion.
std::wstring decode(std::string_view text, UINT codePage) {
    const bool gb18030 = codePage == kGb18030;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Large runs in pieces of at most this many bytes, so that one call's size stays bounded.
    constexpr std::size_t kPiece = 1 << 20;
    std::wstring out;
    out.reserve(size);
    std::size_t at = 0;
    while (at < size) {
        std::size_t end = at;
        for (std::size_t length; end < size && end - at < kPiece &&
                                 (length = sequenceLength(bytes + end, size - end, gb18030)) != 0;)
            end += length;
        if (end == at) {
            out += kReplacement;
            ++at;
            continue;
        }
        if (convert(codePage, text.data() + at, end - at, out)) {
            at = end;
            continue;
        }
        // Some sequence in the run is unmapped: go through it one sequence at a time.
        while (at < end) {
            const std::size_t length = sequenceLength(bytes + at, size - at, gb18030);
            if (!convert(codePage, text.data() + at, length, out)) {
                out += kReplacement;
                ++at;
                break;  // structure is read anew from the next byte
            }
            at += length;
        }
    }
    return out;
}

bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

void encodeRun(std::u16string_view run, std::string& out) {
    if (run.empty()) return;
    const auto* wide = reinterpret_cast<const wchar_t*>(run.data());
    const int length = static_cast<int>(run.size());
    // No best-fit mapping ("à" is not "a"): a character code page 936 lacks becomes "?".
    const int bytes = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", nullptr);
    if (bytes <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(bytes));
    ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, length, out.data() + at, bytes, "?", nullptr);
}

}  // namespace

std::string catalogueToUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return win::Narrow(decode(bytes, kGb18030));
}

std::u16string TextToUtf16(std::string_view text) {
    text = text.substr(0, text.find('\0'));  // the text ends at its terminator
    const std::wstring wide = decode(text, kGbk);
    return std::u16string(wide.begin(), wide.end());
}

std::string Utf16ToText(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!isSurrogate(text[i])) {
            ++i;
            continue;
        }
        // No surrogate has a code page 936 form: a pair becomes one "?", a lone one too.
        encodeRun(text.substr(runStart, i - runStart), out);
        out += '?';
        const bool pair = isLeadSurrogate(text[i]) && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
        runStart = i;
    }
    encodeRun(text.substr(runStart), out);
    return out;
}

}  // namespace ovelin::platform
