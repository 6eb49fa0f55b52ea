#pragma once

namespace ovelin::cli {

// `ovelin-store COMMAND ...`: runs one command without a display and returns its exit code.
// Commands: list, download, query, check (see `ovelin-store --help`).
int RunCommandLine(int argc, char** argv);

// True when the program was started with a command word (or --help / --version) rather
// than with only window options.
bool IsCommandLineInvocation(int argc, char** argv);

}  // namespace ovelin::cli
