#pragma once

#include <string>

namespace ovelin::platform::win {

// Opens a file or folder (a UTF-8 path) with the application the shell associates with it, as a
// double click in Explorer does (a folder opens in Explorer). No dialog is shown: a file of a type
// nothing opens fails with ERROR_NO_ASSOCIATION instead of asking for a program. 0 once the shell
// has handed the path on, else the Windows error code.
unsigned long OpenWithShell(const std::string& path);

}  // namespace ovelin::platform::win
