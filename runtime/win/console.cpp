/*
 * Connects standard output and error to the parent's console when they are not already redirected,
 * and rebuilds the arguments as UTF-8 from the wide command line.
 */
#include "runtime/console.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>

namespace ovelin::runtime {

void AttachToParentConsole() {
    // Streams redirected to a file or pipe were inherited and work as they are.
    if (GetStdHandle(STD_OUTPUT_HANDLE) != nullptr && GetStdHandle(STD_ERROR_HANDLE) != nullptr) return;
    // When the parent has no console, the streams are left as they are.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    // A negative _fileno means the C stream has no descriptor, so it is reopened on the console.
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr || _fileno(stdout) < 0)
        std::freopen("CONOUT$", "w", stdout);
    if (GetStdHandle(STD_ERROR_HANDLE) == nullptr || _fileno(stderr) < 0)
        std::freopen("CONOUT$", "w", stderr);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // bytes includes the terminating null: "ab" gives 3, so the string holds 2.
        std::string text(bytes > 0 ? static_cast<std::size_t>(bytes - 1) : 0, '\0');
        if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace ovelin::runtime
