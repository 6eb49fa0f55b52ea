#include "runtime/rpc_aria2_stopper.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "download/aria2_rpc.h"
#include "platform/loopback_post.h"

namespace ovelin::app {

struct RpcAria2Stopper::Shared {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool stopRequested = false;
};

namespace {

bool call(int port, const std::string& secret, const char* method, std::string* body = nullptr) {
    const platform::LoopbackAnswer answer = platform::PostToLoopback(
        port, "/jsonrpc", download::Aria2RpcCall(method, secret), RpcAria2Stopper::kCallTimeoutMs);
    if (body != nullptr) *body = answer.body;
    return answer.ok && answer.status == 200;
}

// Until aria2 has accepted a shutdown: the user's stop when asked, else the end of a run whose
// download is over. aria2 does not answer while it allocates disk space, nor before its interface
// is open: such calls are simply repeated.
void watch(std::stop_token stop, int port, std::string secret,
           std::shared_ptr<RpcAria2Stopper::Shared> shared) {
    while (!stop.stop_requested()) {
        bool stopAsked = false;
        {
            std::unique_lock lock(shared->mutex);
            stopAsked = shared->stopRequested;
        }
        bool shutDown = false;
        if (stopAsked) {
            std::string body;
            shutDown = call(port, secret, "aria2.shutdown", &body) && download::Aria2RpcAnsweredOk(body);
        } else {
            std::string body;
            if (call(port, secret, "aria2.getGlobalStat", &body)) {
                const std::optional<download::Aria2GlobalStat> stat = download::ParseGlobalStat(body);
                if (stat && stat->active == 0 && stat->waiting == 0 && stat->stopped > 0) {
                    shutDown =
                        call(port, secret, "aria2.shutdown", &body) && download::Aria2RpcAnsweredOk(body);
                }
            }
        }
        if (shutDown) return;
        std::unique_lock lock(shared->mutex);
        shared->wake.wait_for(lock, stop, std::chrono::milliseconds(RpcAria2Stopper::kPollPeriodMs),
                              [&] { return shared->stopRequested && !stopAsked; });
    }
}

}  // namespace

RpcAria2Stopper::RpcAria2Stopper(long long ownerPid) : m_ownerPid(ownerPid) {}

RpcAria2Stopper::~RpcAria2Stopper() {
    ended();
}

std::vector<std::string> RpcAria2Stopper::prepare() {
    ended();
    m_port = platform::FreeLoopbackPort();
    m_secret = download::MakeRpcSecret();
    const long long owner = m_ownerPid != 0 ? m_ownerPid : QCoreApplication::applicationPid();
    return download::Aria2RpcArguments(m_port, m_secret, owner);
}

void RpcAria2Stopper::started(QProcess&) {
    m_shared = std::make_shared<Shared>();
    m_worker = std::jthread(watch, m_port, m_secret, m_shared);
}

void RpcAria2Stopper::requestStop(QProcess&) {
    if (!m_shared) return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopRequested = true;
    }
    m_shared->wake.notify_all();
}

void RpcAria2Stopper::ended() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    m_shared.reset();
}

}  // namespace ovelin::app
