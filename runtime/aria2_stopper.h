#pragma once

#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovelin::runtime {

// How aria2 is asked to stop so that it saves its control file (and the next -c run continues),
// as the platform allows: a signal where there are signals, aria2's own JSON-RPC interface where
// a console child cannot be sent one. The runner kills aria2 only when it has not ended by the
// stop limit.
class Aria2Stopper {
  public:
    virtual ~Aria2Stopper() = default;

    // The options one run of aria2 needs on this platform (for this way of stopping, say); called
    // before every start. Nothing when aria2 could not be run so that it can be stopped (the run
    // then ends unstarted).
    virtual std::optional<std::vector<std::string>> prepare() = 0;
    // aria2 has started. A stopper that cannot take control of this aria2 (its interface's port
    // is held by another process) calls `refused`, from any thread and at most once, while the
    // process is still there; the runner then ends this aria2, which has touched nothing, and
    // starts it anew after another prepare().
    virtual void started(QProcess& process, std::function<void()> refused) = 0;
    // What aria2 printed, chunk by chunk as it arrives (merged output).
    virtual void output(const std::string& chunk) = 0;
    // One polite request to stop; repeated calls change nothing.
    virtual void requestStop(QProcess& process) = 0;
    // aria2 has ended (or never started).
    virtual void ended() = 0;
    // Asks the running aria2 to download at most `bytesPerSecond` from now on (0: no limit),
    // without a restart. False where this way of running aria2 offers no control interface.
    virtual bool changeSpeedLimit(std::int64_t bytesPerSecond) {
        (void)bytesPerSecond;
        return false;
    }
};

// This platform's stopper (chosen by the build: a signal on Linux, JSON-RPC on Windows).
std::unique_ptr<Aria2Stopper> MakeAria2Stopper();

// This platform's setup of the aria2 child before it starts: a terminal's or console's Ctrl+C
// must reach the program only, which then stops aria2 the polite way.
void PrepareAria2Child(QProcess& process);

// The engine's options as this platform's aria2 takes them. The aria2 the Windows program
// carries is built without BitTorrent and metalink: it rejects the options that turn following
// them off (and cannot follow them anyway).
void AdaptAria2Arguments(QStringList& arguments);

}  // namespace ovelin::runtime
