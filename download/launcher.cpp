/*
 * Turns an entry's parameter text into argument words and starts a downloaded file through the
 * application's Launcher. An executable file runs as a program; any other file opens with the
 * default application.
 */
#include "download/launcher.h"

namespace ovelin::download {

std::vector<std::string> SplitArguments(std::string_view parameter) {
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool haveArgument = false;
    for (char c : parameter) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // Marking an argument at a quote keeps a pair of double quotes with nothing between
            // them as one empty argument.
            haveArgument = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (haveArgument) {
                arguments.push_back(current);
                current.clear();
                haveArgument = false;
            }
        } else {
            current += c;
            haveArgument = true;
        }
    }
    // The last word has no trailing blank to close it.
    if (haveArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

void LaunchDownloaded(Launcher& launcher, const std::string& path, std::string_view parameter) {
    // A failure is the launcher's to tell: the file stays in the folder either way.
    if (launcher.isExecutable(path)) {
        launcher.startDetached(path, SplitArguments(parameter));
    } else {
        launcher.openWithDefaultApplication(path);
    }
}

}  // namespace ovelin::download
