/*
 * Makes a SmallVolume by running mkfs.ext2 and mount through runProgram, and drops it with a lazy
 * unmount. A ClosedPort holds a loopback socket bound to a port the kernel picks, which keeps that
 * port taken while the object lives.
 */
#include "tests/support/small_volume.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace ovelin::testing {
namespace {

// Forks, execs args[0] (searched on PATH) and waits for it. Returns its exit status, 127 when exec
// failed, or -1 when the program did not exit normally.
int runProgram(std::vector<std::string> args) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SmallVolume::SmallVolume(const TempDir& dir)
    : m_image(dir.file("volume.img")), m_mountPoint(dir.file("mnt")) {
    // Without root nothing is made, and mounted() stays false.
    if (::geteuid() != 0) return;
    std::filesystem::create_directory(m_mountPoint);
    std::ofstream(m_image, std::ios::binary).close();
    std::filesystem::resize_file(m_image, 4 * 1024 * 1024);
    // -m 0 reserves no blocks for root, so the whole volume is free space.
    if (runProgram({"mkfs.ext2", "-q", "-m", "0", m_image}) != 0) return;
    m_mounted = runProgram({"mount", "-o", "loop", m_image, m_mountPoint}) == 0;
}

SmallVolume::~SmallVolume() {
    // MNT_DETACH detaches the volume even while files on it are still open.
    if (m_mounted) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
}

ClosedPort::ClosedPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Binding to port 0 lets the kernel choose the port; getsockname reads the chosen one back.
    m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() {
    ::close(m_fd);
}

}  // namespace ovelin::testing
