/*
 * Runs the test HTTP server as a child process and learns its port from the first line the child
 * prints, "PORT N", which arrives on a pipe tied to its standard output. Both constructors build
 * an argument list and hand it to launch. stop ends the child with SIGTERM, then with SIGKILL
 * after five seconds. The server logs each request to requests.log in m_logDir, and requests and
 * rangeStarts reread that file on every call.
 */
#include "tests/support/test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ovelin::testing {

namespace {

// Reads the first line of `fd` within `timeoutMs`; empty on time-out or end of file.
std::string readFirstLine(int fd, int timeoutMs) {
    std::string line;
    // One byte is read at a time so nothing after the newline is consumed. The time left is
    // recomputed on every round, so EINTR retries never stretch the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

// Without a root, the served folder is a TempDir owned through m_ownRoot, so it is removed
// together with this object.
TestServer::TestServer(std::string root, std::vector<std::string> generate) : m_root(std::move(root)) {
    if (m_root.empty()) {
        m_ownRoot = std::make_unique<TempDir>();
        m_root = m_ownRoot->path();
    }
    // Port 0 leaves the choice of port to the server, which prints it back.
    std::vector<std::string> args{OVELIN_TEST_SERVER,           "--root", m_root, "--port", "0", "--log",
                                  m_logDir.file("requests.log")};
    for (const auto& spec : generate) {
        args.emplace_back("--generate");
        args.push_back(spec);
    }
    launch(std::move(args));
}

TestServer::TestServer(ProxyMode mode) {
    launch({OVELIN_TEST_SERVER, "--proxy", mode.answer407 ? "407" : "forward", "--port", "0", "--log",
            m_logDir.file("requests.log")});
}

void TestServer::launch(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the server except the write end dup2'd onto its
    // standard output. The read end therefore sees end of file once the server's output closes.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("TestServer: pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("TestServer: fork failed");
    }
    if (m_pid == 0) {
        // Only async-signal-safe calls here. The server must not outlive a crashed test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A child inherits the parent's blocked-signal mask; clearing it lets the SIGTERM sent by
        // stop end the server.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Generating large files may take a while before the port is printed.
    const std::string line = readFirstLine(pipeFds[0], 120000);
    ::close(pipeFds[0]);
    // "PORT 8080" gives 8080. Any other first line, or none at all, leaves m_port at 0.
    if (line.rfind("PORT ", 0) == 0) m_port = std::atoi(line.c_str() + 5);
    if (m_port <= 0) {
        // No destructor runs after a constructor throws, so the child that did start is stopped
        // here.
        stop();
        throw std::runtime_error("TestServer: " + std::string(OVELIN_TEST_SERVER) + " did not report a port");
    }
}

TestServer::~TestServer() {
    stop();
}

std::string TestServer::url(std::string_view path) const {
    std::string result = "http://127.0.0.1:" + std::to_string(m_port);
    if (path.empty() || path.front() != '/') result += '/';
    result += path;
    return result;
}

std::vector<std::string> TestServer::requests() const {
    std::ifstream in(m_logDir.file("requests.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::uint64_t> TestServer::rangeStarts(std::size_t from, std::string_view path) const {
    std::vector<std::uint64_t> starts;
    const std::vector<std::string> lines = requests();
    for (std::size_t i = from; i < lines.size(); ++i) {
        // "GET TARGET RANGE": the target may hold blanks, the range holds none.
        const std::string_view line = lines[i];
        const std::size_t lastBlank = line.rfind(' ');
        // For "GET /f bytes=100-" lastBlank is 6, so target is "/f" and range is "bytes=100-".
        // Lines without a Range header end in "-" and fail the "bytes=" check.
        if (!line.starts_with("GET ") || lastBlank < 4) continue;
        const std::string_view target = line.substr(4, lastBlank - 4);
        const std::string_view range = line.substr(lastBlank + 1);
        if (!target.starts_with(path) || !range.starts_with("bytes=")) continue;
        std::uint64_t start = 0;
        // from_chars stops at the '-', so 100 is taken as the start.
        if (std::from_chars(range.data() + 6, range.data() + range.size(), start).ec == std::errc()) {
            starts.push_back(start);
        }
    }
    return starts;
}

void TestServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        // A failing waitpid, for any reason other than EINTR, also ends the loop.
        if (done == m_pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Later calls, including the destructor's, then return at once.
    m_pid = -1;
}

}  // namespace ovelin::testing
