#pragma once

namespace ovelin::platform::win {

// The Windows side of WatchTerminationRequests (platform/termination_requests.h). Console
// requests (Ctrl+C, Ctrl+Break, closing the console, logoff, shutdown) arrive through the console
// control handler; the window's own end-of-session messages (WM_QUERYENDSESSION, WM_ENDSESSION)
// reach the program through its window, which hands them in here, so that both take the same way.

// Delivers a request as if the console had sent it: SIGTERM for an end of session, SIGINT for an
// interrupt. Does nothing before WatchTerminationRequests.
void PostTerminationRequest(int signalNumber);

// A manual-reset event that is set while a request waits to be acknowledged, for an event loop
// that waits on handles (QWinEventNotifier); null before WatchTerminationRequests.
void* TerminationRequestEvent();

}  // namespace ovelin::platform::win
