#pragma once

#include <string>
#include <string_view>

namespace ovelin::platform {

struct LoopbackAnswer {
    bool ok = false;  // an HTTP answer arrived in full
    long status = 0;  // its status
    std::string body;
};

// One HTTP POST of `body` (application/json) to http://127.0.0.1:`port``path`, with no proxy,
// giving up after `timeoutMs`. For talking to a child process this program started and that
// listens on the loopback interface only. Never throws.
LoopbackAnswer PostToLoopback(int port, std::string_view path, std::string_view body, long timeoutMs);

// A TCP port on 127.0.0.1 that was free a moment ago (the system's choice for port 0), for a
// child that must listen on one; 0 when none could be had. Another process may take it before the
// child does: see LoopbackListenerOf.
int FreeLoopbackPort();

// Whose listening sockets a connection to 127.0.0.1:`port` could reach: those bound to 127.0.0.1
// itself or to the wildcard address (IPv4, and IPv6 where a dual-stack socket takes IPv4 too).
enum class LoopbackListener {
    None,     // nobody listens there (yet)
    Owned,    // process `pid` listens on 127.0.0.1:`port`, and nobody else there
    Other,    // another process listens there (too)
    Unnamed,  // somebody listens there, and the system does not say who (Wine names no owner)
};
// Read from the system's socket table, never by connecting: nothing is sent to find out.
LoopbackListener LoopbackListenerOf(int port, long long pid);

}  // namespace ovelin::platform
