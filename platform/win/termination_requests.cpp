#include "platform/termination_requests.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <windows.h>

#include <atomic>

#include "platform/win/termination_hook.h"

namespace ovelin::platform {
namespace {

// The handler runs on a thread the system starts for it; the pipe and the event are what it can
// safely reach. A pipe cannot be written without blocking once full, so it gets one byte per
// unanswered request; the request itself is the last signal number posted.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_lastSignal{0};
std::atomic<bool> g_pending{false};
HANDLE g_event = nullptr;

BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            win::PostTerminationRequest(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            win::PostTerminationRequest(SIGTERM);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void win::PostTerminationRequest(int signalNumber) {
    const int fd = g_writeEnd.load();
    if (fd < 0) return;
    g_lastSignal.store(signalNumber);
    if (g_pending.exchange(true)) return;  // the descriptor already shows a request
    const char byte = static_cast<char>(signalNumber);
    ::_write(fd, &byte, 1);
    ::SetEvent(g_event);
}

void* win::TerminationRequestEvent() {
    return g_event;
}

int WatchTerminationRequests() {
    int ends[2];
    if (::_pipe(ends, 256, _O_BINARY | _O_NOINHERIT) != 0) return -1;
    g_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_event == nullptr) {
        ::_close(ends[0]);
        ::_close(ends[1]);
        return -1;
    }
    g_writeEnd.store(ends[1]);
    // A program without a console still gets its requests through PostTerminationRequest.
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    return ends[0];
}

int AcknowledgeTerminationRequest(int descriptor) {
    // Only what is there is read: the read end of a pipe would otherwise block.
    const auto pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (pipe == INVALID_HANDLE_VALUE) return 0;
    if (g_event != nullptr) ::ResetEvent(g_event);
    DWORD waiting = 0;
    while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        char buffer[64];
        const unsigned size = waiting < sizeof buffer ? static_cast<unsigned>(waiting) : sizeof buffer;
        if (::_read(descriptor, buffer, size) <= 0) break;
    }
    // A request posted from here on writes its byte anew.
    g_pending.store(false);
    return g_lastSignal.exchange(0);
}

}  // namespace ovelin::platform
