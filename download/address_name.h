#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovelin::download {

// The file name aria2 would give a download from `url` when it names the file itself: the last
// segment of the address's path (query and fragment dropped), with every "%XX" decoded and any
// other '%' kept as it stands. The program settles this name before aria2 starts and hands it to
// aria2 with -o, so the target is known in advance and both always agree.
//
// Nothing where no safe name results (aria2 would then invent "index.html" or escape the name):
// no path or an empty last segment (a trailing slash), ".", "..", a decoded separator ('/' or
// '\\'), a control character or NUL, bytes that are not UTF-8, or a name longer than
// `nameLimit` bytes.
std::optional<std::string> AddressFileName(std::string_view url, std::size_t nameLimit);

}  // namespace ovelin::download
