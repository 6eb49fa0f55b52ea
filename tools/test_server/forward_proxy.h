#pragma once

#include <string>

// The test server's forward-proxy mode (--proxy): a plain HTTP proxy on 127.0.0.1 that forwards
// absolute-URI requests ("GET http://127.0.0.1:PORT/path HTTP/1.1") to servers on the loopback
// interface, one request a connection, and appends what it saw to the log, one line a request:
// "METHOD TARGET AUTH", AUTH being the Proxy-Authorization header as it came ("-" without one).
// With `answer` 407 every request is answered "407 Proxy Authentication Required" instead.
// Prints "PORT <n>" first, as the file server does; runs until the process is stopped.
int RunForwardProxy(int port, const std::string& logPath, int answer);
