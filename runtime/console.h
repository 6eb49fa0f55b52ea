#pragma once

#include <string>
#include <vector>

namespace ovelin::runtime {

// The command line's standard streams. A Windows window program started from a console has none
// of its own: it attaches to that console (unless its output goes to a file or pipe already), which
// is then told to show UTF-8. Nothing to do on Linux.
void AttachToParentConsole();

// The program's arguments in UTF-8: as given on Linux; on Windows read from the wide command
// line, since main's own are in the ANSI code page and lose what it cannot hold.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace ovelin::runtime
