/*
 * A mutex guards the text; get returns a copy, so no reader sees a half-written value.
 */
#include "storage/download_folder.h"

#include <utility>

namespace ovelin::storage {

std::string DownloadFolder::get() const {
    std::lock_guard lock(m_mutex);
    return m_folder;
}

void DownloadFolder::set(std::string folder) {
    std::lock_guard lock(m_mutex);
    m_folder = std::move(folder);
}

}  // namespace ovelin::storage
