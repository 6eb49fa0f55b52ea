#pragma once

#include "runtime/aria2_stopper.h"

namespace ovelin::app {

// SIGTERM: aria2 ends within about a second, having saved its control file.
class SignalAria2Stopper : public Aria2Stopper {
  public:
    std::vector<std::string> prepare() override { return {}; }
    void started(QProcess&) override {}
    void requestStop(QProcess& process) override;
    void ended() override {}
};

}  // namespace ovelin::app
