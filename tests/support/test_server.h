#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovelin::testing {

// The project's local HTTP server (tools/test_server) running as a child process on 127.0.0.1 and
// a free port, serving the files of a folder. Query switches per request (status=, chunked=1,
// short=, drop_after=, cut_while=, fail_while=, delay_ms=, rate=) and the /__headers echo path are described
// in tools/test_server/main.cpp. The server is stopped (SIGTERM, then waited for) by the destructor.
// Construction throws std::runtime_error when the server cannot be started.
class TestServer {
  public:
    // Serves `root`; with an empty root a fresh temporary folder is created and served.
    // `generate` entries ("NAME:BYTES", suffixes K, M, G) create deterministic files first.
    explicit TestServer(std::string root = {}, std::vector<std::string> generate = {});
    // The server's forward-proxy mode instead (see tools/test_server/forward_proxy.h): it passes
    // absolute-URI requests on to servers on 127.0.0.1, or answers each with 407; requests() then
    // lists "METHOD TARGET AUTH" lines, AUTH being the Proxy-Authorization header or "-".
    struct ProxyMode {
        bool answer407 = false;
    };
    explicit TestServer(ProxyMode mode);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return m_port; }
    // The folder being served, without a trailing separator.
    const std::string& root() const { return m_root; }
    // "http://127.0.0.1:PORT/" + path (a leading "/" of `path` is not doubled).
    std::string url(std::string_view path) const;
    // Stops the server now (idempotent).
    void stop();
    // Every request so far, one "METHOD TARGET RANGE" line each in arrival order (RANGE is the
    // Range header, "-" without one); see tools/test_server/main.cpp.
    std::vector<std::string> requests() const;
    // The first byte of every ranged GET from request `from` of that log on, of the targets that
    // begin with `path` (all of them when it is empty).
    std::vector<std::uint64_t> rangeStarts(std::size_t from = 0, std::string_view path = {}) const;

  private:
    void launch(std::vector<std::string> args);

    std::unique_ptr<TempDir> m_ownRoot;
    TempDir m_logDir;
    std::string m_root;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace ovelin::testing
