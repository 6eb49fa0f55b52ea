/*
 * Stops aria2 by asking the operating system to terminate its process.
 */
#include "runtime/signal_aria2_stopper.h"

namespace ovelin::runtime {

void SignalAria2Stopper::requestStop(QProcess& process) {
    process.terminate();
}

}  // namespace ovelin::runtime
