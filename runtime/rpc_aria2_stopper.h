#pragma once

#include <memory>
#include <string>
#include <thread>

#include "runtime/aria2_stopper.h"

namespace ovelin::app {

// Stops aria2 through its JSON-RPC interface: "aria2.shutdown" on 127.0.0.1, on a port that was
// free and with a secret token, both chosen afresh for every run (the token is never logged or
// shown). --stop-with-process makes aria2 end by itself, saving its state, if the program dies.
//
// With the interface open aria2 keeps running when its download is over, so this stopper also
// watches it ("aria2.getGlobalStat", a few times a second) and asks it to end once nothing is
// active or waiting; aria2 then prints its summary and exits as it would have on its own (about
// three seconds later: aria2's own grace period for a shutdown). The calls run on a thread of the
// stopper's own, so a busy or unresponsive aria2 never holds up the window.
class RpcAria2Stopper : public Aria2Stopper {
  public:
    // `ownerPid`: the process aria2 watches (the program itself); 0: this process.
    explicit RpcAria2Stopper(long long ownerPid = 0);
    ~RpcAria2Stopper() override;

    std::vector<std::string> prepare() override;
    void started(QProcess& process) override;
    void requestStop(QProcess& process) override;
    void ended() override;

    // How long one call may take; a call that gets no answer is repeated.
    static constexpr long kCallTimeoutMs = 1000;
    static constexpr int kPollPeriodMs = 250;

    // What the window thread and the stopper's thread share.
    struct Shared;

  private:
    long long m_ownerPid;
    int m_port = 0;
    std::string m_secret;
    std::shared_ptr<Shared> m_shared;
    std::jthread m_worker;
};

}  // namespace ovelin::app
