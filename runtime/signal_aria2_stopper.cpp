#include "runtime/signal_aria2_stopper.h"

namespace ovelin::app {

void SignalAria2Stopper::requestStop(QProcess& process) {
    process.terminate();
}

}  // namespace ovelin::app
