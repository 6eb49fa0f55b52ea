#pragma once

#include <string>
#include <string_view>

namespace ovelin::platform::win {

// The program keeps text in UTF-8; the wide Windows calls take UTF-16. Ill-formed input becomes
// U+FFFD (either way), so a conversion never fails and never drops the rest of the text.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// A path for the wide file calls: '/' turned into '\\', and an absolute path too long for the
// classic limit given the "\\?\" form (after the system has resolved "." and ".."), so that
// folders deeper than 260 characters can be made, read and removed. Empty for a text that holds a
// zero byte (the call would act on a shorter path) or is empty.
std::wstring FilePath(std::string_view path);

// The system's message for an error number, in UTF-8, without the trailing line break.
std::string ErrorText(unsigned long error);

}  // namespace ovelin::platform::win
