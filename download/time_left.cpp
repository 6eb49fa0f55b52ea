/*
 * Turns aria2's ETA field into seconds, and seconds back into the page's wording. line() only
 * prefixes what text() gives, and all three methods are static with no shared state.
 */
#include "download/time_left.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

namespace ovelin::download {

std::optional<long long> TimeLeft::parse(std::string_view field) {
    constexpr std::pair<char, long long> kUnits[] = {{'h', 3600}, {'m', 60}, {'s', 1}};
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long total = 0;
    // Only moves forward, so units must come in h, m, s order, each at most once. In "3m12s", 'm'
    // leaves unit at 2 and 's' is then found there. In "12s3m", 's' leaves unit at 3, so 'm' is
    // never found.
    std::size_t unit = 0;  // the next unit that may follow
    const char* at = field.data();
    const char* const end = field.data() + field.size();
    if (at == end) return std::nullopt;
    while (at != end) {
        long long value = 0;
        const auto [after, error] = std::from_chars(at, end, value);
        // from_chars accepts a minus sign, hence the sign check. A number with no unit letter
        // after it is refused, as is an empty field above.
        if (error != std::errc() || value < 0 || after == end) return std::nullopt;
        while (unit < std::size(kUnits) && kUnits[unit].first != *after) ++unit;
        if (unit == std::size(kUnits)) return std::nullopt;
        const long long factor = kUnits[unit].second;
        // Checked before multiplying, so total can never overflow long long.
        if (value > (kMax - total) / factor) return std::nullopt;
        total += value * factor;
        ++unit;
        at = after + 1;
    }
    return total;
}

std::string TimeLeft::text(std::optional<long long> seconds) {
    if (!seconds || *seconds < 0) return {};
    const long long hours = *seconds / 3600;
    const long long minutes = *seconds % 3600 / 60;
    const long long rest = *seconds % 60;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + "小时";
    if (minutes > 0) text += std::to_string(minutes) + "分";
    // Zero seconds still gives "0秒" because text is empty at that point.
    if (rest > 0 || text.empty()) text += std::to_string(rest) + "秒";
    return text;
}

std::string TimeLeft::line(std::optional<long long> seconds) {
    const std::string value = text(seconds);
    return value.empty() ? value : "剩余时间: " + value;
}

}  // namespace ovelin::download
