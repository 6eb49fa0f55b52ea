#pragma once

#include "runtime/aria2_stopper.h"

namespace ovelin::runtime {

// SIGTERM: aria2 ends within about a second, having saved its control file.
class SignalAria2Stopper : public Aria2Stopper {
  public:
    std::optional<std::vector<std::string>> prepare() override { return std::vector<std::string>(); }
    void started(QProcess&, std::function<void()>) override {}
    void output(const std::string&) override {}
    void requestStop(QProcess& process) override;
    void ended() override {}
};

}  // namespace ovelin::runtime
