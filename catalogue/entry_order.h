#pragma once

#include <optional>
#include <string_view>

namespace ovelin::catalogue {

// What the check list sorts by, read from an entry's texts. Nothing for a text that does not
// say what it should: such entries sort after every other.

// The size "Bit" names, in bytes: a decimal number, then one of B, KB, MB, GB, TB (letter case
// ignored, 1024 apart, blanks around and between allowed); a bare number counts bytes.
// "4.5GB" > "800MB".
std::optional<double> SizeInBytes(std::string_view text);

// The update date "Time" names, as year * 10000 + month * 100 + day: three numbers separated by
// "-", "/" or "." ("2024-05-01", "2024/5/1"), anything after a blank (a time of day) ignored.
std::optional<long> DateOrder(std::string_view text);

}  // namespace ovelin::catalogue
