/*
 * Joins the history file name onto the data folder; an empty folder gives "".
 */
#include "runtime/data_folder.h"

namespace ovelin::runtime {

std::string HistoryFilePath(const std::string& dataFolder, char separator) {
    return dataFolder.empty() ? std::string() : dataFolder + separator + "history.jsonl";
}

}  // namespace ovelin::runtime
