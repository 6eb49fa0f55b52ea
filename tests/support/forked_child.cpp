#include "tests/support/forked_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace ovelin::testing {

ForkedChild::ForkedChild(const std::function<int(const Ready& ready)>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for a child");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("no child process");
    if (m_pid == 0) {
        ::close(fds[0]);
        int code = 1;
        try {
            code = body([fd = fds[1]] {
                const char byte = 'r';
                while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
                }
            });
        } catch (...) {
            code = 1;
        }
        // No exit handlers or static destructors of the parent's copy: they belong to the test.
        ::_exit(code);
    }
    ::close(fds[1]);
    m_readyPipe = fds[0];
}

ForkedChild::~ForkedChild() {
    if (!m_reaped) {
        kill(SIGKILL);
        wait();
    }
    if (m_readyPipe >= 0) ::close(m_readyPipe);
}

bool ForkedChild::waitUntilReady(std::chrono::milliseconds limit) {
    pollfd entry{m_readyPipe, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    char byte = 0;
    return ready == 1 && ::read(m_readyPipe, &byte, 1) == 1;
}

int ForkedChild::wait() {
    if (m_reaped) return m_code;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    m_reaped = true;
    m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_code;
}

void ForkedChild::kill(int signal) {
    if (!m_reaped) ::kill(m_pid, signal);
}

}  // namespace ovelin::testing
