#pragma once

namespace ovelin::platform {

// Runs in a freshly started child (between fork and exec, so only async-signal-safe calls) of a
// long download: the child gets a process group of its own, so that a terminal's Ctrl+C reaches
// only the program, which then ends the child itself and waits until it has saved its state; and
// the child is asked to end (SIGTERM) should the program die without doing so.
void DetachChildFromTerminalSignals();

}  // namespace ovelin::platform
