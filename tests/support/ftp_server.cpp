#include "tests/support/ftp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ovelin::testing {

FtpServer::FtpServer(const std::string& root) {
    // pyftpdlib logs "starting FTP server on 127.0.0.1:PORT" once it listens; the log goes to a
    // file of the test's own, read until that line is there.
    const std::string script =
        "for d in $(printf %s \"$PATH\" | tr : ' '); do "
        "if [ -x \"$d/python3\" ] && \"$d/python3\" -c 'import pyftpdlib' 2>/dev/null; then "
        "exec \"$d/python3\" -m pyftpdlib -i 127.0.0.1 -p 0 -d \"$1\" 2>\"$2\"; fi; done; "
        "echo 'no python3 with pyftpdlib' >\"$2\"; exit 127";
    const std::string log = m_log.file("ftp.log");
    std::vector<std::string> args{"sh", "-c", script, "ftp-server", root, log};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("FtpServer: fork failed");
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execvp("sh", argv.data());
        ::_exit(127);
    }
    const std::string marker = "starting FTP server on 127.0.0.1:";
    std::string text;
    for (int round = 0; round < 6000 && m_port == 0; ++round) {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
        const auto at = text.find(marker);
        if (at != std::string::npos && text.find(',', at) != std::string::npos) {
            m_port = std::atoi(text.c_str() + at + marker.size());
            break;
        }
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_port == 0) {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        throw std::runtime_error("FtpServer did not start: " + text);
    }
}

FtpServer::~FtpServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace ovelin::testing
