#include "forward_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

// A head that reaches this size without a blank line is dropped with no reply.
constexpr std::size_t kHeadLimit = 64 * 1024;

// send may write only part of the buffer, so the loop repeats with the rest. MSG_NOSIGNAL makes a
// closed peer give an error instead of SIGPIPE. An error or a zero-byte send returns false.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Lowercases ASCII only, which is enough for comparing header names without regard to case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Threads share one Log; the mutex keeps lines whole, and endl flushes each one. If the file was
// never opened, add writes nothing.
struct Log {
    std::mutex lock;
    std::ofstream out;
    void add(const std::string& line) {
        const std::lock_guard<std::mutex> guard(lock);
        if (out) out << line << std::endl;
    }
};

// Sends an empty reply and asks the client to close. A 407 also carries a Basic challenge, so
// clients know to send credentials.
void answerWith(int client, const std::string& status) {
    sendAll(client, "HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n" +
                        (status.starts_with("407") ? "Proxy-Authenticate: Basic realm=\"proxy\"\r\n" : "") +
                        "\r\n");
}

void serve(int client, Log& log, int answer) {
    std::string head;
    char buffer[16 * 1024];
    // Reads until the blank line or the size limit. A closed or failed recv ends serve without a
    // reply, and the thread then closes the socket.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kHeadLimit) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos) return;
    // Bytes after the blank line are the start of the body and go out after the rewritten head.
    // Cutting at end + 2 keeps the last header's CRLF, so the loop below finds a terminator for
    // every line.
    const std::string rest = head.substr(end + 4);
    head.resize(end + 2);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t space1 = requestLine.find(' ');
    const std::size_t space2 = requestLine.rfind(' ');
    // The method ends at the first space and the version starts after the last one. If both are
    // the same space, the request line is rejected.
    if (space1 == std::string::npos || space2 == space1) return;
    const std::string method = requestLine.substr(0, space1);
    const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    const std::string version = requestLine.substr(space2 + 1);

    // The request's header lines, without those meant for the proxy or the connection.
    std::string forwarded;
    std::string auth = "-";
    for (std::size_t at = lineEnd + 2; at < head.size();) {
        const std::size_t next = head.find("\r\n", at);
        const std::string line = head.substr(at, next - at);
        at = next + 2;
        const std::string name = lower(line.substr(0, line.find(':')));
        if (name == "proxy-authorization") {
            // Leading spaces are stripped from the value, which is logged but never forwarded.
            std::string value = line.substr(line.find(':') + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            auth = value;
        } else if (name != "proxy-connection" && name != "connection" && name != "keep-alive") {
            forwarded += line + "\r\n";
        }
    }
    log.add(method + ' ' + target + ' ' + auth);
    // Logging happens before this check, so fixed answers are still recorded. 407 gets its
    // standard phrase, and any other code gets "<code> Proxy".
    if (answer != 0) {
        answerWith(client,
                   answer == 407 ? "407 Proxy Authentication Required" : std::to_string(answer) + " Proxy");
        return;
    }
    // Only http://127.0.0.1:PORT/... or http://localhost:PORT/...: the proxy never leaves the machine.
    std::string_view rest1 = target;
    int port = 80;
    std::string path = "/";
    if (!rest1.starts_with("http://")) return answerWith(client, "400 Bad Request");
    rest1.remove_prefix(7);
    const std::size_t slash = rest1.find('/');
    const std::string_view authority = rest1.substr(0, slash);
    if (slash != std::string_view::npos) path = std::string(rest1.substr(slash));
    const std::size_t colon = authority.rfind(':');
    const std::string_view host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = std::atoi(std::string(authority.substr(colon + 1)).c_str());
    if (host != "127.0.0.1" && host != "localhost") return answerWith(client, "403 Forbidden");
    const int origin = connectLoopback(port);
    if (origin < 0) return answerWith(client, "502 Bad Gateway");
    // Connection: close makes the origin end its reply by closing, which is what ends the copy
    // loop.
    if (sendAll(origin, method + ' ' + path + ' ' + version + "\r\n" + forwarded +
                            "Connection: close\r\n\r\n" + rest)) {
        for (;;) {
            const ssize_t got = ::recv(origin, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(client, std::string_view(buffer, static_cast<std::size_t>(got)))) break;
        }
    }
    ::close(origin);
}

}  // namespace

int RunForwardProxy(int port, const std::string& logPath, int answer) {
    static Log log;  // lives as long as the connection threads, which are never joined
    // Opened for appending, so runs that share a log path add to it.
    if (!logPath.empty()) log.out.open(logPath, std::ios::app);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::cerr << "ovelin-test-server: cannot bind 127.0.0.1:" << port << "\n";
        return 1;
    }
    // The port is read back from getsockname, so a caller that passed 0 learns which port the
    // system picked; endl flushes it at once.
    std::cout << "PORT " << ntohs(address.sin_port) << std::endl;
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        // A failed accept is simply tried again.
        if (client < 0) continue;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // The thread copies client and answer; log is static and needs no capture.
        std::thread([client, answer] {
            serve(client, log, answer);
            ::close(client);
        }).detach();
    }
}
