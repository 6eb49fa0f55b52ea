#pragma once

#include <string>

namespace ovelin::runtime {

// The program's folder for what the user keeps (the download history) is the platform's
// (native::DefaultDataFolder); it is not created here.

// The download history inside the data folder, joined with the platform's separator; empty when
// there is no data folder.
std::string HistoryFilePath(const std::string& dataFolder, char separator);

}  // namespace ovelin::runtime
