/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe that a main loop can wait on.
 * WatchTerminationRequests must run first; it creates the pipe, installs the handler, and returns
 * the read end, or -1 on failure. AcknowledgeTerminationRequest drains that end and returns the
 * last signal number read, or 0 when none was pending.
 */
#include "platform/termination_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ovelin::platform {
namespace {

// A signal handler can only reach state of the process; the pipe is that state.
int g_writeEnd = -1;

void onTerminationSignal(int signalNumber) {
    // write may change errno, and the interrupted code must not see that change.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);  // full pipe: one is enough
    errno = saved;
}

}  // namespace

int WatchTerminationRequests() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        // If SIGTERM was installed but SIGINT failed, the handler stays in place, and its write to
        // -1 then fails without effect.
        g_writeEnd = -1;
        return -1;
    }
    return ends[0];
}

int AcknowledgeTerminationRequest(int descriptor) {
    char buffer[64];
    int last = 0;
    // This only ends because the descriptor is non-blocking: once the pipe is empty, read returns
    // -1.
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
        last = static_cast<unsigned char>(buffer[got - 1]);
    }
    return last;
}

}  // namespace ovelin::platform
