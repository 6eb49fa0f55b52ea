/*
 * Puts the caller in a process group of its own; SIGTERM follows its parent's death.
 */
#include "platform/child_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ovelin::platform {

void DetachChildFromTerminalSignals() {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace ovelin::platform
