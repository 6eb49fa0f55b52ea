#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "runtime/aria2_stopper.h"

namespace ovelin::runtime {

// Stops aria2 through its JSON-RPC interface: "aria2.shutdown" on 127.0.0.1, on a port that was
// free and with a secret token, both chosen afresh for every run (the token is never logged or
// shown). --stop-with-process makes aria2 end by itself, saving its state, if the program dies.
//
// The token never stands on aria2's command line, which every local process can read: it is in a
// configuration file of the user's own (mode 0600, in the user's temporary folder) that aria2
// reads at its start, deleted as soon as aria2 listens. The port was free when it was chosen, but
// another process may take it before aria2 binds it (aria2 then listens on IPv6 alone). So nothing
// is ever posted before the system's socket table shows aria2 itself listening on 127.0.0.1:port
// and nobody else there (checked again before every call): the token cannot reach another
// listener. Where the table names no owners (Wine: its sockets are the Wine server's), aria2's own
// notice that its IPv4 socket listens on the port stands in, with no other owner named. aria2
// starts with its download paused and is asked to go on ("aria2.unpauseAll") only then; when the
// port turns out to be another's (aria2's notice that it could not bind it, or another owner in
// the table), the runner ends that aria2, which has touched nothing, and starts it again on
// another port.
//
// With the interface open aria2 keeps running when its download is over, so this stopper also
// watches it ("aria2.getGlobalStat", a few times a second) and asks it to end once nothing is
// active or waiting; aria2 then prints its summary and exits as it would have on its own (about
// three seconds later: aria2's own grace period for a shutdown). The calls run on a thread of the
// stopper's own, so a busy or unresponsive aria2 never holds up the window.
class RpcAria2Stopper : public Aria2Stopper {
  public:
    // `ownerPid`: the process aria2 watches (the program itself); 0: this process.
    // `choosePort`: the port for a run; empty: a free one on 127.0.0.1 (platform::FreeLoopbackPort).
    // `makeSecret`: the token for a run; empty: download::MakeRpcSecret.
    explicit RpcAria2Stopper(long long ownerPid = 0, std::function<int()> choosePort = {},
                             std::function<std::string()> makeSecret = {});
    ~RpcAria2Stopper() override;

    std::optional<std::vector<std::string>> prepare() override;
    void started(QProcess& process, std::function<void()> refused) override;
    void output(const std::string& chunk) override;
    void requestStop(QProcess& process) override;
    void ended() override;
    // Sent within a poll period ("aria2.changeGlobalOption"), and again until aria2 accepts it.
    bool changeSpeedLimit(std::int64_t bytesPerSecond) override;

    // How long one call may take; a call that gets no answer is repeated.
    static constexpr long kCallTimeoutMs = 1000;
    static constexpr int kPollPeriodMs = 250;
    // How often the socket table is read while aria2 opens its interface, and for how long.
    static constexpr int kListenPollMs = 10;
    static constexpr int kListenLimitMs = 30000;
    // How much of a line without its end is kept while aria2's notice on its socket is awaited.
    static constexpr std::size_t kNoticeLimit = 4096;

    // What the window thread and the stopper's thread share.
    struct Shared;

  private:
    void removeConfiguration();

    long long m_ownerPid;
    std::function<int()> m_choosePort;
    std::function<std::string()> m_makeSecret;
    int m_port = 0;
    std::string m_secret;
    QString m_configuration;  // the file that holds the token while aria2 starts
    std::string m_pending;    // the readout's last line, while it has no end yet
    bool m_noticeRead = false;
    std::shared_ptr<Shared> m_shared;
    std::jthread m_worker;
};

}  // namespace ovelin::runtime
