#pragma once

#include <string>
#include <string_view>

namespace ovelin::testing {

// A fresh, uniquely named folder in the system's temporary folder, removed with everything in it by the
// destructor. Safe for tests running in parallel.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing separator.
    const std::string& path() const { return m_path; }
    // path() + the system's separator + name (nothing is created).
    std::string file(std::string_view name) const;

  private:
    std::string m_path;
};

}  // namespace ovelin::testing
