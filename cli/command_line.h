#pragma once

namespace ovelin::cli {

// `ovelin-store COMMAND ...`: runs one command without a display and returns its exit code.
// Commands: list, download, query, check (see `ovelin-store --help`).
int RunCommandLine(int argc, char** argv);

// True when the program was started with a command word (or --help / --version) rather
// than with only window options.
bool IsCommandLineInvocation(int argc, char** argv);

// Window mode: the program's own options are "--title TEXT" and "--catalogue SRC" (also
// "--title=TEXT", "--catalogue=SRC"); single-dash arguments, with the value of those Qt takes
// one, are Qt's. Anything else (another "--" option, an option without its value, a stray
// word) is refused with one line on standard error. Returns 0 when the window may open, else
// the exit code 2. Called before any QApplication exists.
int ValidateWindowArguments(int argc, char** argv);

}  // namespace ovelin::cli
