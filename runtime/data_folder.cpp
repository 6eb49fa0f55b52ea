#include "runtime/data_folder.h"

#include <cstdlib>

namespace ovelin::app {

std::string DataFolderFrom(const char* xdgDataHome, const char* home) {
    // The base directory rules: a relative XDG_DATA_HOME is not valid and is ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/ovelin-store";
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/ovelin-store";
    return {};
}

std::string DataFolderFromEnvironment() {
    return DataFolderFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string HistoryFilePath(const std::string& dataFolder, char separator) {
    return dataFolder.empty() ? std::string() : dataFolder + separator + "history.jsonl";
}

}  // namespace ovelin::app
