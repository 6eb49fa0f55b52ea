#include "platform/child_process.h"
#include "runtime/aria2_stopper.h"
#include "runtime/signal_aria2_stopper.h"

namespace ovelin::runtime {

std::unique_ptr<Aria2Stopper> MakeAria2Stopper() {
    return std::make_unique<SignalAria2Stopper>();
}

// aria2 runs in a process group of its own: a terminal's Ctrl+C reaches the program only.
void PrepareAria2Child(QProcess& process) {
    process.setChildProcessModifier([] { platform::DetachChildFromTerminalSignals(); });
}

// Debian's aria2 knows every option the engine gives.
void AdaptAria2Arguments(QStringList&) {}

}  // namespace ovelin::runtime
