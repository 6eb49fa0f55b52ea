#pragma once

#include <string>

namespace ovelin::app {

// The program's folder for what the user keeps (the download history): XDG_DATA_HOME when it is
// an absolute path, else HOME + "/.local/share", followed by "/ovelin-store"; empty without a
// usable home. Not created here.
std::string DataFolderFrom(const char* xdgDataHome, const char* home);
std::string DataFolderFromEnvironment();

// The download history inside the data folder, joined with the platform's separator; empty when
// there is no data folder.
std::string HistoryFilePath(const std::string& dataFolder, char separator);

}  // namespace ovelin::app
