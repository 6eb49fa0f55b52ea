/*
 * Reads the check list's sort keys from an entry's size and date texts without using the locale,
 * and gives nothing for text of any other shape.
 */
#include "catalogue/entry_order.h"

#include <array>
#include <cmath>

#include "platform/ascii_case.h"

namespace ovelin::catalogue {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<double> SizeInBytes(std::string_view text) {
    text = trimmed(text);
    // The number: digits with at most one decimal point, at least one digit. Parsed by hand:
    // the standard conversions follow the locale or accept more than a size is written with.
    double value = 0;
    double scale = 0;  // 0 before the point, then 0.1, 0.01, ...
    bool digits = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = true;
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    if (!digits || !std::isfinite(value)) return std::nullopt;
    // What follows the number is the unit: "4.5 gb" becomes "GB", giving 4.5 * 1024^3.
    const std::string unit = platform::AsciiUpper(trimmed(text.substr(i)));
    static constexpr std::array<std::string_view, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
    if (unit.empty()) return value;
    double factor = 1;
    // Each unit is 1024 times the one before it (B 1, KB 1024, MB 1048576); an unknown unit gives
    // nothing.
    for (const std::string_view known : kUnits) {
        if (unit == known) return value * factor;
        factor *= 1024;
    }
    return std::nullopt;
}

std::optional<long> DateOrder(std::string_view text) {
    text = trimmed(text);
    // Only the part before the first blank counts, so "2024-05-01 10:30" reads as "2024-05-01".
    text = text.substr(0, text.find_first_of(" \t"));
    std::array<long, 3> numbers{};
    std::size_t at = 0;
    std::size_t i = 0;
    while (at < numbers.size()) {
        std::size_t length = 0;
        // At most nine digits are read per number, so the value fits a long; a tenth digit then
        // fails the separator check or the end check.
        while (i < text.size() && isDigit(text[i]) && length < 9) {
            numbers[at] = numbers[at] * 10 + (text[i] - '0');
            ++i;
            ++length;
        }
        if (length == 0) return std::nullopt;
        ++at;
        if (at == numbers.size()) break;
        // The two separators may differ, so "2024/5.1" is accepted.
        if (i >= text.size() || (text[i] != '-' && text[i] != '/' && text[i] != '.')) return std::nullopt;
        ++i;
    }
    if (i != text.size()) return std::nullopt;
    const auto [year, month, day] = numbers;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    // 2024-5-1 gives 20240501; a day of 31 is accepted in every month.
    return year * 10000 + month * 100 + day;
}

}  // namespace ovelin::catalogue
