#include "platform/text_codec.h"

#include <windows.h>

#include <cstdint>
#include <optional>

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
    if (gb18030 && inRange(trail, 0x30, 0x39) && left >= 4 && inRange(p[2], 0x81, 0xFE) &&
        inRange(p[3], 0x30, 0x39))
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

// Asked once by converting the first four-byte sequence (U+0080).
bool systemHasGb18030() {
    static const bool has = [] {
        wchar_t unit = 0;
        return ::MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, "\x81\x30\x81\x30", 4, &unit, 1) == 1 &&
               unit == 0x80;
    }();
    return has;
}

// A four-byte GB18030 sequence of the planes beyond the first: those are numbered in order from
// 90 30 81 30 (U+10000) on, so the code point is computed.
std::optional<char32_t> gb18030Supplementary(const unsigned char* p) {
    if (p[0] < 0x90 || p[0] > 0xE3) return std::nullopt;
    const std::uint32_t linear =
        ((static_cast<std::uint32_t>(p[0] - 0x90) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 +
        (p[3] - 0x30);
    if (linear > 0x10FFFF - 0x10000) return std::nullopt;
    return static_cast<char32_t>(0x10000 + linear);
}

// Decodes `text` with `codePage`. Runs of well-formed sequences go to the system in one call;
// a byte that starts no sequence, and a sequence the system does not map, become U+FFFD and the
// decoding goes on one byte further, so junk never stops or hangs a conversion.
//
// A system without GB18030 (Wine 8 has no code page 54936) decodes its one- and two-byte
// sequences with code page 936, which holds the same characters there, and its four-byte
// sequences of the planes beyond the first by their numbering; the four-byte sequences of the
// first plane (rare characters that GBK lacks) then become U+FFFD.
std::wstring decode(std::string_view text, UINT codePage) {
    const bool gb18030 = codePage == kGb18030;
    const bool systemHasCodePage = !gb18030 || systemHasGb18030();
    const UINT runCodePage = gb18030 && !systemHasCodePage ? kGbk : codePage;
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
                                 (length = sequenceLength(bytes + end, size - end, gb18030)) != 0 &&
                                 (length < 4 || systemHasCodePage);)
            end += length;
        if (end == at) {
            const std::size_t length = sequenceLength(bytes + at, size - at, gb18030);
            if (length == 4) {  // GB18030 without the system's help
                if (const auto code = gb18030Supplementary(bytes + at)) {
                    const char32_t offset = *code - 0x10000;
                    out += static_cast<wchar_t>(0xD800 + (offset >> 10));
                    out += static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
                } else {
                    out += kReplacement;
                }
                at += 4;
            } else {
                out += kReplacement;
                ++at;
            }
            continue;
        }
        if (convert(runCodePage, text.data() + at, end - at, out)) {
            at = end;
            continue;
        }
        // Some sequence in the run is unmapped: go through it one sequence at a time.
        while (at < end) {
            const std::size_t length = sequenceLength(bytes + at, size - at, gb18030);
            if (length == 0 || length > end - at) break;  // read anew by the outer loop
            if (convert(runCodePage, text.data() + at, length, out)) {
                at += length;
            } else {
                out += kReplacement;
                ++at;
            }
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
    const int bytes =
        ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", nullptr);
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
        const bool pair =
            isLeadSurrogate(text[i]) && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
        runStart = i;
    }
    encodeRun(text.substr(runStart), out);
    return out;
}

}  // namespace ovelin::platform
