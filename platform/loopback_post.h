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
// child that must listen on one; 0 when none could be had.
int FreeLoopbackPort();

}  // namespace ovelin::platform
