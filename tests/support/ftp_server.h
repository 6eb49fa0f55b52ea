#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace ovelin::testing {

// An anonymous, read-only ftp server (Debian's python3-pyftpdlib) on 127.0.0.1 and a free port,
// serving the files of `root`, as a child process stopped by the destructor. The first python3
// on PATH that has the module runs it. Construction throws std::runtime_error when the server
// cannot be started.
class FtpServer {
  public:
    explicit FtpServer(const std::string& root);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return m_port; }

  private:
    TempDir m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace ovelin::testing
