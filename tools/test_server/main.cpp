// ovelin-test-server: a small HTTP/1.1 file server on 127.0.0.1 for tests, benchmarks and the demo.
//
//   ovelin-test-server --root DIR [--port N] [--generate NAME:BYTES]... [--log FILE]
//   ovelin-test-server --proxy forward|407 [--port N] [--log FILE]
//
// Binds 127.0.0.1 (port 0 or no --port: a free port chosen by the system), prints "PORT <n>" as the
// first line of standard output and flushes it, then serves the files below DIR until SIGTERM or
// SIGINT. Files are streamed in pieces (never read whole into memory), single byte ranges are
// answered with 206 and Content-Range, HEAD is answered too, and paths that climb out of DIR are
// refused with 403.
//
// --generate NAME:BYTES creates DIR/NAME with deterministic pseudo-random content of BYTES bytes
// (suffixes K, M, G for KiB, MiB, GiB) unless a file of that size is already there.
//
// --log FILE appends one line per request as it arrives: method, target (path and query) and the
// Range header ("-" without one), separated by single blanks, e.g. "GET /a.bin bytes=5242880-".
//
// --proxy runs a forward HTTP proxy instead of the file server (see forward_proxy.h): "forward"
// passes requests on to servers on 127.0.0.1, "407" answers each one with 407.
//
// Per-request switches, as query parameters (they may be combined):
//   status=N       answer with status N and a small text body instead of the file
//   chunked=1      send the body chunked, without Content-Length
//   short=N        declare the full Content-Length but send only N body bytes, then close
//   drop_after=N   close the connection after N body bytes
//   delay_ms=N     wait N milliseconds before answering
//   rate=B         throttle the body to B bytes per second
//   norange=1      ignore a Range header: the whole file with 200
//   range_total=T  answer with 206, "Content-Range: bytes 0-0/T" and one byte (T as given, unchecked)
//   hold_ms=N      send the headers, then hold the body back N milliseconds; a client that
//                  leaves meanwhile is logged as "gone"
//   gzip=1         send the file gzip-compressed (Content-Encoding: gzip)
//   encoding=NAME  claim Content-Encoding NAME for the unchanged file (a wrong or corrupt encoding)
//   validators=1   send an ETag and a Last-Modified of the file and answer a request that
//                  carries the current one (If-None-Match / If-Modified-Since) with 304
//   etag=TEXT      send TEXT as the ETag, as it stands (with validators=1 also the ETag a request
//                  must carry to get 304, so that two addresses can share one ETag)
//   redirect=URL   answer 302 with Location URL
//   fail_while=NAME  answer 503 while the file DIR/NAME exists (a test removes it to let the
//                  next attempt through)
//   cut_while=NAME   lose the connection while the file DIR/NAME exists: a body being sent is cut
//                  off at its next piece, a new answer ends after its headers
// Special paths:
//   /__headers     the request's headers as "Name: value" lines (text/plain)
//   /__endless     a chunked body of zero bytes that never ends
//   /__zeros?bytes=N  N zero bytes with their Content-Length (suffixes K, M, G), no file needed
//   /__log         one line per event so far: "begin TARGET" when a request arrives, "end TARGET
//                  STATUS" when its answer is done or given up, "gone TARGET" when the client
//                  left during hold_ms

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "forward_proxy.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 64 * 1024;

void printUsage(std::ostream& out) {
    out << "usage: ovelin-test-server --root DIR [--port N] [--generate NAME:BYTES]...\n"
           "Serves DIR on 127.0.0.1 and prints \"PORT <n>\" first.\n"
           "  --generate NAME:BYTES  create DIR/NAME with deterministic content (suffix K, M, G)\n"
           "  --log FILE             append \"METHOD TARGET RANGE\" per request to FILE\n"
           "  --proxy forward|407    be a forward HTTP proxy for 127.0.0.1 instead (no --root)\n"
           "Query switches per request:\n"
           "  status=N      answer with status N and a small body\n"
           "  chunked=1     chunked body without Content-Length\n"
           "  short=N       declare the full length, send N body bytes, then close\n"
           "  drop_after=N  close the connection after N body bytes\n"
           "  delay_ms=N    wait N ms before answering\n"
           "  rate=B        throttle to B bytes per second\n"
           "  norange=1     ignore Range: the whole file with 200\n"
           "  range_total=T 206 with Content-Range bytes 0-0/T and one byte\n"
           "  validators=1  send ETag and Last-Modified, answer a matching conditional request with 304\n"
           "  etag=TEXT     send TEXT as the ETag (with validators=1 also the one that earns 304)\n"
           "  fail_while=NAME  answer 503 while DIR/NAME exists\n"
           "  cut_while=NAME   cut bodies off while DIR/NAME exists\n"
           "Path /__headers echoes the request headers.\n";
}

std::optional<std::uint64_t> parseSize(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t multiplier = 1;
    std::string digits = text;
    switch (digits.back()) {
        case 'K':
        case 'k':
            multiplier = 1ULL << 10;
            digits.pop_back();
            break;
        case 'M':
        case 'm':
            multiplier = 1ULL << 20;
            digits.pop_back();
            break;
        case 'G':
        case 'g':
            multiplier = 1ULL << 30;
            digits.pop_back();
            break;
        default:
            break;
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoull(digits) * multiplier;
}

// Deterministic content: xorshift64* seeded from the file name, so different names differ.
bool generateFile(const fs::path& path, const std::string& name, std::uint64_t size) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == size) return true;
    fs::create_directories(path.parent_path(), ec);
    std::uint64_t state = 1469598103934665603ULL;
    for (unsigned char c : name) state = (state ^ c) * 1099511628211ULL;
    if (state == 0) state = 1;
    const fs::path temp = path.string() + ".generating";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::vector<std::uint64_t> block(kPiece / sizeof(std::uint64_t));
    std::uint64_t left = size;
    while (left > 0) {
        for (auto& word : block) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 2685821657736338717ULL;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
    out.close();
    if (!out) return false;
    fs::rename(temp, path, ec);
    return !ec;
}

std::uint64_t queryNumber(const httplib::Request& req, const char* key, std::uint64_t fallback) {
    if (!req.has_param(key)) return fallback;
    const auto value = parseSize(req.get_param_value(key));
    return value ? *value : fallback;
}

// The file below `root` that `urlPath` names, or nothing when it would leave the root.
std::optional<fs::path> resolve(const fs::path& root, const std::string& urlPath) {
    fs::path relative = fs::path(urlPath).relative_path();
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    const fs::path candidate = fs::weakly_canonical(root / relative, ec);
    if (ec) return std::nullopt;
    const std::string rootText = root.string();
    const std::string candText = candidate.string();
    if (candText != rootText && candText.rfind(rootText + "/", 0) != 0) return std::nullopt;
    return candidate;
}

// Paces a transfer to a given rate and stops it after a given number of bytes.
struct Pacer {
    std::uint64_t rate = 0;  // bytes per second, 0 = unlimited
    std::uint64_t limit = UINT64_MAX;
    std::uint64_t sent = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // How many bytes may go out now (0 = limit reached).
    std::size_t allowance(std::size_t wanted) {
        if (sent >= limit) return 0;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, limit - sent));
        if (rate > 0) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, std::max<std::uint64_t>(1, rate / 20)));
            const auto due = start + std::chrono::microseconds(sent * 1000000ULL / rate);
            std::this_thread::sleep_until(due);
        }
        return n;
    }
};

// What the server has seen, for tests that need to know that a request ended.
class RequestLog {
  public:
    void add(std::string line) {
        std::lock_guard lock(m_mutex);
        m_text += line + "\n";
    }
    std::string text() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

  private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// Logs "end" when the last copy of it goes: httplib drops the content provider (which holds
// one) once the answer has been sent or given up.
struct EndMark {
    RequestLog* log;
    std::string target;
    int status;
    ~EndMark() { log->add("end " + target + " " + std::to_string(status)); }
};

std::string gzipped(const std::string& bytes) {
    z_stream z{};
    // 15 + 16: a gzip wrapper around the deflate stream.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string httpDate(std::time_t when) {
    char text[64];
    std::tm parts{};
    gmtime_r(&when, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string rootArg;
    int port = 0;
    std::vector<std::string> generate;
    std::string logPath;
    std::string proxyMode;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            printUsage(std::cerr);
            return 2;
        }
        if (arg == "--root")
            rootArg = argv[++i];
        else if (arg == "--port")
            port = std::atoi(argv[++i]);
        else if (arg == "--generate")
            generate.emplace_back(argv[++i]);
        else if (arg == "--log")
            logPath = argv[++i];
        else if (arg == "--proxy")
            proxyMode = argv[++i];
        else {
            printUsage(std::cerr);
            return 2;
        }
    }
    if (proxyMode == "forward" || proxyMode == "407") {
        signal(SIGPIPE, SIG_IGN);
        return RunForwardProxy(port, logPath, proxyMode == "407" ? 407 : 0);
    }
    if (!proxyMode.empty()) {
        printUsage(std::cerr);
        return 2;
    }
    std::error_code ec;
    if (rootArg.empty() || !fs::is_directory(rootArg, ec)) {
        std::cerr << "ovelin-test-server: --root must name an existing folder\n";
        return 2;
    }
    const fs::path root = fs::canonical(rootArg, ec);
    for (const auto& spec : generate) {
        const auto colon = spec.rfind(':');
        const auto size = colon == std::string::npos ? std::nullopt : parseSize(spec.substr(colon + 1));
        const std::string name = colon == std::string::npos ? std::string() : spec.substr(0, colon);
        const auto target = name.empty() ? std::nullopt : resolve(root, "/" + name);
        if (!size || !target || !generateFile(*target, name, *size)) {
            std::cerr << "ovelin-test-server: cannot generate " << spec << "\n";
            return 2;
        }
    }

    // Signals are taken by a dedicated thread that stops the server; block them everywhere else.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    if (!logPath.empty()) {
        auto log = std::make_shared<std::ofstream>(logPath, std::ios::app);
        if (!*log) {
            std::cerr << "ovelin-test-server: cannot write " << logPath << "\n";
            return 2;
        }
        auto lock = std::make_shared<std::mutex>();
        // Before routing, so that every request is in the log, answered or not.
        server.set_pre_routing_handler([log, lock](const httplib::Request& req, httplib::Response&) {
            std::string target = req.path;
            std::string query;
            for (const auto& [key, value] : req.params)
                query += (query.empty() ? "?" : "&") + key + "=" + value;
            const std::string range = req.has_header("Range") ? req.get_header_value("Range") : "-";
            const std::lock_guard<std::mutex> guard(*lock);
            *log << req.method << ' ' << target << query << ' ' << range << std::endl;
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    // aria2 opens up to 16 connections and keeps them alive; give each its own worker.
    server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    server.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes: without TCP_NODELAY (inherited by the accepted
    // sockets) the body waits for the client's delayed ACK, 40 ms on every kept-alive answer.
    server.set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });

    server.Get("/__headers", [](const httplib::Request& req, httplib::Response& res) {
        std::string text;
        for (const auto& [name, value] : req.headers) text += name + ": " + value + "\n";
        res.set_content(text, "text/plain");
    });

    RequestLog log;
    server.Get("/__log", [&log](const httplib::Request&, httplib::Response& res) {
        res.set_content(log.text(), "text/plain");
    });

    server.Get("/__endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink& sink) {
                                             static const std::vector<char> zeros(kPiece, '\0');
                                             return sink.write(zeros.data(), zeros.size());
                                         });
    });

    server.Get("/__zeros", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content_provider(static_cast<std::size_t>(queryNumber(req, "bytes", 0)),
                                 "application/octet-stream",
                                 [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                     static const std::vector<char> zeros(kPiece, '\0');
                                     return sink.write(zeros.data(), std::min(length, zeros.size()));
                                 });
    });

    server.Get(".*", [&root, &log](const httplib::Request& req, httplib::Response& res) {
        log.add("begin " + req.target);
        // Logs the end of the answers that are sent whole at once (the streamed ones hand
        // theirs to the content provider).
        auto mark = std::make_shared<EndMark>(EndMark{&log, req.target, 200});
        if (const auto delay = queryNumber(req, "delay_ms", 0); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (req.has_param("fail_while")) {
            const auto marker = resolve(root, "/" + req.get_param_value("fail_while"));
            std::error_code markerError;
            if (marker && fs::exists(*marker, markerError)) {
                mark->status = 503;
                res.status = 503;
                res.set_content("status 503\n", "text/plain");
                return;
            }
        }
        if (req.has_param("redirect")) {
            mark->status = 302;
            res.set_redirect(req.get_param_value("redirect"));
            return;
        }
        if (req.has_param("status")) {
            mark->status = static_cast<int>(queryNumber(req, "status", 200));
            const int status = static_cast<int>(queryNumber(req, "status", 200));
            res.status = status;
            res.set_content("status " + std::to_string(status) + "\n", "text/plain");
            return;
        }
        // A server that knows no ranges, or one that states whatever size it likes.
        if (req.get_param_value("norange") == "1" || req.has_param("range_total")) {
            const_cast<httplib::Request&>(req).ranges.clear();
        }
        if (req.has_param("range_total")) {
            res.status = 206;
            res.set_header("Content-Range", "bytes 0-0/" + req.get_param_value("range_total"));
            res.set_content("x", "application/octet-stream");
            return;
        }
        const auto path = resolve(root, req.path);
        if (!path) {
            mark->status = 403;
            res.status = 403;
            res.set_content("Forbidden\n", "text/plain");
            return;
        }
        auto file = std::make_shared<OpenFile>();
        file->fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            mark->status = 404;
            res.status = 404;
            res.set_content("Not Found: " + req.path + "\n", "text/plain");
            return;
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        auto pacer = std::make_shared<Pacer>();
        pacer->rate = queryNumber(req, "rate", 0);
        pacer->limit =
            std::min(queryNumber(req, "short", UINT64_MAX), queryNumber(req, "drop_after", UINT64_MAX));
        const char* type = "application/octet-stream";
        res.set_header("Accept-Ranges", "bytes");
        if (req.get_param_value("validators") == "1") {
            // etag=TEXT stands for the file's own ETag: two addresses can then share one.
            const std::string etag = req.has_param("etag") ? req.get_param_value("etag")
                                                           : "\"" + std::to_string(size) + "-" +
                                                                 std::to_string(info.st_mtim.tv_sec) + "." +
                                                                 std::to_string(info.st_mtim.tv_nsec) + "\"";
            const std::string modified = httpDate(info.st_mtim.tv_sec);
            res.set_header("ETag", etag);
            res.set_header("Last-Modified", modified);
            const bool unchanged = req.has_header("If-None-Match")
                                       ? req.get_header_value("If-None-Match") == etag
                                       : req.get_header_value("If-Modified-Since") == modified;
            if (unchanged) {
                mark->status = 304;
                res.status = 304;
                return;
            }
        }
        if (req.has_param("etag")) res.set_header("ETag", req.get_param_value("etag"));
        if (req.has_param("encoding")) res.set_header("Content-Encoding", req.get_param_value("encoding"));
        if (req.get_param_value("gzip") == "1") {
            std::string bytes(size, '\0');
            if (size > 0 && ::pread(file->fd, bytes.data(), size, 0) != static_cast<ssize_t>(size))
                bytes.clear();
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipped(bytes), type);
            return;
        }
        // hold_ms: the headers go out, then the body waits while the connection is watched.
        const auto hold = std::chrono::milliseconds(queryNumber(req, "hold_ms", 0));
        auto held = std::make_shared<bool>(hold.count() == 0);
        auto holdBack = [held, hold, mark, &log, target = req.target](httplib::DataSink& sink) {
            if (*held) return true;
            *held = true;
            const auto until = std::chrono::steady_clock::now() + hold;
            while (std::chrono::steady_clock::now() < until) {
                if (!sink.is_writable()) {
                    log.add("gone " + target);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return true;
        };

        // cut_while: the connection is lost, for as long as the marker is there.
        std::optional<fs::path> cutMarker;
        if (req.has_param("cut_while")) cutMarker = resolve(root, "/" + req.get_param_value("cut_while"));
        auto cut = [cutMarker] {
            std::error_code markerError;
            return cutMarker && fs::exists(*cutMarker, markerError);
        };

        // Sends up to one piece from `offset`; false ends the connection (limit reached or error).
        auto sendPiece = [file, pacer, holdBack, cut](std::uint64_t offset, std::uint64_t wanted,
                                                      httplib::DataSink& sink) {
            if (!holdBack(sink) || cut()) return false;
            std::vector<char> buffer(
                pacer->allowance(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kPiece))));
            if (buffer.empty()) return false;
            const ssize_t got = ::pread(file->fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
            if (got <= 0) return false;
            pacer->sent += static_cast<std::uint64_t>(got);
            return sink.write(buffer.data(), static_cast<std::size_t>(got));
        };

        if (req.get_param_value("chunked") == "1") {
            res.set_chunked_content_provider(type,
                                             [size, sendPiece](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= size) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sendPiece(offset, size - offset, sink);
                                             });
            return;
        }
        if (size == 0) {
            res.set_content("", type);
            return;
        }
        (void)mark;  // held by the content provider until the answer is done
        // With a length known, the library cuts single ranges itself (206, Content-Range) and
        // asks for the bytes of the range only.
        res.set_content_provider(
            static_cast<std::size_t>(size), type,
            [sendPiece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sendPiece(offset, length, sink);
            });
    });

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "ovelin-test-server: cannot bind 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "PORT " << bound << std::endl;

    // Nothing needs saving: on SIGTERM/SIGINT end at once, even while handlers still sleep in a
    // delay or a throttle.
    std::thread stopper([stopSignals] {
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        std::fflush(stdout);
        std::_Exit(0);
    });
    stopper.detach();
    server.listen_after_bind();
    return 0;
}
