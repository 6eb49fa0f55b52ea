#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace ovelin::testing {

// A 4 MiB ext2 volume on a loop device inside `dir` (a volume of its own, as a disk is), or
// nothing when this machine does not let the test make one (not root, no loop devices, no
// mkfs.ext2). Unmounted by the destructor.
class SmallVolume {
  public:
    explicit SmallVolume(const TempDir& dir);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& mountPoint() const { return m_mountPoint; }

  private:
    std::string m_image;
    std::string m_mountPoint;
    bool m_mounted = false;
};

// A port on 127.0.0.1 that nothing listens on: bound, never listened, so no one else takes it.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return m_port; }

  private:
    int m_fd;
    int m_port = 0;
};

}  // namespace ovelin::testing
