#pragma once

#include <mutex>
#include <string>

namespace ovelin::storage {

// The current download folder, shared by the catalogue loader thread (which settles it at every
// load) and the window thread (the user's choice, every download). Each write replaces the whole
// text; the last writer wins.
class DownloadFolder {
  public:
    std::string get() const;
    void set(std::string folder);

  private:
    mutable std::mutex m_mutex;
    std::string m_folder;
};

}  // namespace ovelin::storage
