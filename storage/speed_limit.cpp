/*
 * Converts a speed-limit text to bytes a second and back. ParseSpeedLimit strips an optional "/s",
 * then one unit suffix, then trailing spaces, and reads digits with an optional fraction.
 * FormatSpeedLimit writes the largest of M, K or plain bytes that divides the value exactly.
 */
#include "storage/speed_limit.h"

#include <cmath>

namespace ovelin::storage {
namespace {

// Folds case on the text's side only, so each tail must be given in lower case.
bool endsWith(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> ParseSpeedLimit(std::string_view text) {
    if (endsWith(text, "/s")) text.remove_suffix(2);
    std::int64_t unit = 1;
    // Longer suffixes come before their own tails because the first match wins: "2MiB" is taken by
    // "mib", not by "b".
    for (const auto& [tail, size] : {std::pair<std::string_view, std::int64_t>{"kib", 1024},
                                     {"mib", 1024 * 1024},
                                     {"kb", 1024},
                                     {"mb", 1024 * 1024},
                                     {"k", 1024},
                                     {"m", 1024 * 1024},
                                     {"b", 1}}) {
        if (endsWith(text, tail)) {
            text.remove_suffix(tail.size());
            unit = size;
            break;
        }
    }
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Digits, then a fraction only with a unit (a fraction of a byte means nothing).
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Checked at each digit, so whole cannot overflow before the unit is applied.
        if (whole > kMostSpeedLimit) return std::nullopt;
    }
    if (i == 0) return std::nullopt;
    double fraction = 0;
    // A fraction is read only with K or M; in "1.5" or "1.5b" the '.' is left unread and the end
    // check fails.
    if (i < text.size() && text[i] == '.' && unit > 1) {
        double scale = 0.1;
        std::size_t digits = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, scale /= 10)
            fraction += (text[i] - '0') * scale;
        if (digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // "1.5M" gives (1 + 0.5) × 1048576 = 1572864; floor drops any part of a byte.
    const double bytes = std::floor((static_cast<double>(whole) + fraction) * static_cast<double>(unit));
    if (bytes > static_cast<double>(kMostSpeedLimit)) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::string FormatSpeedLimit(std::int64_t bytesPerSecond) {
    // 2097152 gives "2M", 512000 gives "500K", and 1536 gives "1536"; 0 fails the positive test
    // and gives "0".
    if (bytesPerSecond > 0 && bytesPerSecond % (1024 * 1024) == 0)
        return std::to_string(bytesPerSecond / (1024 * 1024)) + "M";
    if (bytesPerSecond > 0 && bytesPerSecond % 1024 == 0) return std::to_string(bytesPerSecond / 1024) + "K";
    return std::to_string(bytesPerSecond);
}

}  // namespace ovelin::storage
