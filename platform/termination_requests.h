#pragma once

namespace ovelin::platform {

// The system's polite requests to end the program (on Linux SIGTERM, as a session logout or
// `kill` sends, and SIGINT from a terminal) turned into a readable file descriptor, so that the
// window's event loop can answer them like any other close request.
//
// Returns the descriptor to watch (-1 when the requests cannot be caught). Call once.
int WatchTerminationRequests();

// Reads what a request left on the descriptor, so that it becomes quiet until the next one.
// Returns the number of the last signal read (SIGTERM, SIGINT), 0 when none was there.
int AcknowledgeTerminationRequest(int descriptor);

}  // namespace ovelin::platform
