#include "runtime/rpc_aria2_stopper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "download/aria2_rpc.h"
#include "platform/loopback_post.h"

namespace ovelin::runtime {

struct RpcAria2Stopper::Shared {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool stopRequested = false;
    download::Aria2RpcNotice notice = download::Aria2RpcNotice::None;  // aria2's word on its socket
    std::optional<std::int64_t> speedLimit;                            // a limit aria2 has still to be told
};

namespace {

using platform::LoopbackListener;

// One run's interface: where it listens, its token, and the aria2 that must be the listener.
struct Interface {
    int port = 0;
    std::string secret;
    long long pid = 0;
};

enum class Control {
    Waiting,  // aria2 has not opened its interface yet
    Ours,     // the listener on 127.0.0.1:port is our aria2, and nobody else's
    Refused,  // another process holds the port
};

// Whose the port is: the system's socket table where it names the owner (Linux; Windows), else,
// with no other owner named (Wine names none), aria2's own word that its IPv4 socket listens.
Control control(const Interface& aria2, RpcAria2Stopper::Shared& shared) {
    download::Aria2RpcNotice notice;
    {
        std::lock_guard lock(shared.mutex);
        notice = shared.notice;
    }
    if (notice == download::Aria2RpcNotice::BindFailed) return Control::Refused;
    switch (platform::LoopbackListenerOf(aria2.port, aria2.pid)) {
        case LoopbackListener::Owned:
            return Control::Ours;
        case LoopbackListener::Other:
            return Control::Refused;
        case LoopbackListener::Unnamed:
            return notice == download::Aria2RpcNotice::Listening ? Control::Ours : Control::Waiting;
        case LoopbackListener::None:
            break;
    }
    return Control::Waiting;
}

// The token goes out only while the port is found to be our aria2's, checked before every call.
bool call(const Interface& aria2, RpcAria2Stopper::Shared& shared, const char* method, std::string& body) {
    if (control(aria2, shared) != Control::Ours) return false;
    const platform::LoopbackAnswer answer =
        platform::PostToLoopback(aria2.port, "/jsonrpc", download::Aria2RpcCall(method, aria2.secret),
                                 RpcAria2Stopper::kCallTimeoutMs);
    body = answer.body;
    return answer.ok && answer.status == 200;
}

// Tells aria2 the latest limit asked for; true when there was none to tell or aria2 took it.
bool tellSpeedLimit(const Interface& aria2, RpcAria2Stopper::Shared& shared) {
    std::optional<std::int64_t> limit;
    {
        std::lock_guard lock(shared.mutex);
        limit = shared.speedLimit;
    }
    if (!limit || control(aria2, shared) != Control::Ours) return !limit;
    const platform::LoopbackAnswer answer = platform::PostToLoopback(
        aria2.port, "/jsonrpc", download::Aria2RpcSpeedLimitCall(aria2.secret, *limit),
        RpcAria2Stopper::kCallTimeoutMs);
    if (!answer.ok || answer.status != 200 || !download::Aria2RpcAnsweredOk(answer.body)) return false;
    std::lock_guard lock(shared.mutex);
    if (shared.speedLimit == limit) shared.speedLimit.reset();
    return true;
}

bool callOk(const Interface& aria2, RpcAria2Stopper::Shared& shared, const char* method) {
    std::string body;
    return call(aria2, shared, method, body) && download::Aria2RpcAnsweredOk(body);
}

// Until the port is found to be our aria2's: true then; false when another process holds it (aria2
// then listens on IPv6 alone, or not at all) or aria2 has not opened its interface within the limit.
bool awaitControl(std::stop_token stop, const Interface& aria2, RpcAria2Stopper::Shared& shared) {
    using namespace std::chrono;
    const auto limit = steady_clock::now() + milliseconds(RpcAria2Stopper::kListenLimitMs);
    while (!stop.stop_requested()) {
        switch (control(aria2, shared)) {
            case Control::Ours:
                return true;
            case Control::Refused:
                return false;
            case Control::Waiting:
                break;
        }
        if (steady_clock::now() >= limit) return false;
        std::unique_lock lock(shared.mutex);
        const download::Aria2RpcNotice seen = shared.notice;
        shared.wake.wait_for(lock, stop, milliseconds(RpcAria2Stopper::kListenPollMs),
                             [&] { return shared.notice != seen; });
    }
    return false;
}

// Takes control of aria2 once it listens, lets its download go on, then stays until aria2 has
// accepted a shutdown: the user's stop when asked, else the end of a run whose download is over.
// aria2 does not answer while it allocates disk space: such calls are simply repeated.
void watch(std::stop_token stop, Interface aria2, QString configuration, std::function<void()> refused,
           std::shared_ptr<RpcAria2Stopper::Shared> shared) {
    if (!awaitControl(stop, aria2, *shared)) {
        if (!stop.stop_requested()) refused();
        return;
    }
    // aria2 read its configuration before it opened its interface: the token's file goes.
    QFile::remove(configuration);
    bool resumed = false;
    while (!stop.stop_requested()) {
        bool stopAsked = false;
        {
            std::unique_lock lock(shared->mutex);
            stopAsked = shared->stopRequested;
        }
        if (resumed && !stopAsked) tellSpeedLimit(aria2, *shared);
        if (stopAsked) {
            // A download still paused would end without a row of its own (and status 0): it goes
            // on first, so that aria2 ends it as stopped (status 7, its control file kept), as at
            // any other moment.
            if (!resumed) resumed = callOk(aria2, *shared, "aria2.unpauseAll");
            if (resumed && callOk(aria2, *shared, "aria2.shutdown")) return;
        } else if (!resumed) {
            resumed = callOk(aria2, *shared, "aria2.unpauseAll");
        } else {
            std::string body;
            if (call(aria2, *shared, "aria2.getGlobalStat", body)) {
                const std::optional<download::Aria2GlobalStat> stat = download::ParseGlobalStat(body);
                if (stat && stat->active == 0 && stat->waiting == 0 && stat->stopped > 0 &&
                    callOk(aria2, *shared, "aria2.shutdown")) {
                    return;
                }
            }
        }
        std::unique_lock lock(shared->mutex);
        shared->wake.wait_for(lock, stop, std::chrono::milliseconds(RpcAria2Stopper::kPollPeriodMs), [&] {
            return (shared->stopRequested && !stopAsked) || shared->speedLimit.has_value();
        });
    }
}

}  // namespace

RpcAria2Stopper::RpcAria2Stopper(long long ownerPid, std::function<int()> choosePort,
                                 std::function<std::string()> makeSecret)
    : m_ownerPid(ownerPid), m_choosePort(std::move(choosePort)), m_makeSecret(std::move(makeSecret)) {}

RpcAria2Stopper::~RpcAria2Stopper() {
    ended();
}

std::optional<std::vector<std::string>> RpcAria2Stopper::prepare() {
    ended();
    m_port = m_choosePort ? m_choosePort() : platform::FreeLoopbackPort();
    m_secret = m_makeSecret ? m_makeSecret() : download::MakeRpcSecret();
    // A fresh name of its own (never one another user could have put there first), readable and
    // writable by the user alone (0600; on Windows the temporary folder is the user's own).
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/ovelin-aria2-XXXXXX.conf"));
    file.setAutoRemove(false);
    if (m_port <= 0 || !file.open()) return std::nullopt;
    m_configuration = file.fileName();
    const std::string text = download::Aria2RpcConfiguration(m_secret);
    const bool written =
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        file.flush();
    file.close();
    if (!written) {
        removeConfiguration();
        return std::nullopt;
    }
    const long long owner = m_ownerPid != 0 ? m_ownerPid : QCoreApplication::applicationPid();
    return download::Aria2RpcArguments(m_port, QDir::toNativeSeparators(m_configuration).toStdString(),
                                       owner);
}

void RpcAria2Stopper::started(QProcess& process, std::function<void()> refused) {
    m_shared = std::make_shared<Shared>();
    m_pending.clear();
    m_noticeRead = false;
    m_worker = std::jthread(watch, Interface{m_port, m_secret, process.processId()}, m_configuration,
                            std::move(refused), m_shared);
}

void RpcAria2Stopper::output(const std::string& chunk) {
    // Only the first lines matter (aria2 opens its interface before anything else); a readout
    // without line ends is not kept beyond a few lines' worth.
    if (!m_shared || m_noticeRead) return;
    m_pending += chunk;
    std::size_t start = 0;
    for (std::size_t end; (end = m_pending.find('\n', start)) != std::string::npos; start = end + 1) {
        const download::Aria2RpcNotice notice =
            download::ReadRpcNotice(std::string_view(m_pending).substr(start, end - start), m_port);
        if (notice == download::Aria2RpcNotice::None) continue;
        m_noticeRead = true;
        m_pending.clear();
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->notice = notice;
        }
        m_shared->wake.notify_all();
        return;
    }
    m_pending.erase(0, start);
    if (m_pending.size() > kNoticeLimit) m_pending.clear();
}

void RpcAria2Stopper::requestStop(QProcess&) {
    if (!m_shared) return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopRequested = true;
    }
    m_shared->wake.notify_all();
}

bool RpcAria2Stopper::changeSpeedLimit(std::int64_t bytesPerSecond) {
    if (!m_shared) return false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->speedLimit = bytesPerSecond;
    }
    m_shared->wake.notify_all();
    return true;
}

void RpcAria2Stopper::ended() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    m_shared.reset();
    removeConfiguration();
}

void RpcAria2Stopper::removeConfiguration() {
    if (!m_configuration.isEmpty()) {
        QFile::remove(m_configuration);
        m_configuration.clear();
    }
}

}  // namespace ovelin::runtime
