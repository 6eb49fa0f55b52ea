#include "platform/http_get.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/curl/curl_http_client.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::platform {
namespace {

class HttpGetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = new testing::TestServer({}, {"big.bin:3M"});
        put("empty.txt", "");
        put("five-thousand.bin", randomBytes(5000, 1));
        put("hundred-k.bin", randomBytes(100000, 2));
        put("目录 with space.ini", "[Config]\nstate=1\n");
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream(s_server->root() + "/" + name, std::ios::binary) << bytes;
    }
    static std::string file(const std::string& name) {
        std::ifstream in(s_server->root() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string randomBytes(std::size_t size, unsigned seed) {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }
    static std::string url(const std::string& path) { return s_server->url(path); }

    static testing::TestServer* s_server;
};
testing::TestServer* HttpGetTest::s_server = nullptr;

struct BodyCase {
    const char* name;
    const char* path;
    const char* servedFile;  // the body is this file whole; nullptr: `body`
    const char* body;
};

TEST_F(HttpGetTest, ReturnsTheBodyWhateverTheStatus) {
    const BodyCase cases[] = {
        {"sized body", "/hundred-k.bin", "hundred-k.bin", nullptr},
        {"3 MiB body", "/big.bin", "big.bin", nullptr},
        {"0-byte body with Content-Length 0", "/empty.txt", nullptr, ""},
        {"5,000-byte chunked body", "/five-thousand.bin?chunked=1", "five-thousand.bin", nullptr},
        {"escaped name", "/%E7%9B%AE%E5%BD%95%20with%20space.ini", "目录 with space.ini", nullptr},
        {"404 page", "/missing.ini", nullptr, "Not Found: /missing.ini\n"},
        {"500 page", "/hundred-k.bin?status=500", nullptr, "status 500\n"},
    };
    for (const auto& c : cases) {
        const std::string expected = c.servedFile ? file(c.servedFile) : c.body;
        if (c.servedFile) {
            ASSERT_FALSE(expected.empty()) << c.name;
        }
        const std::string body = HttpGet(url(c.path));
        EXPECT_EQ(body.size(), expected.size()) << c.name;
        EXPECT_TRUE(body == expected) << c.name;
    }
}

TEST_F(HttpGetTest, ADeclaredLengthNotDeliveredIsAFailure) {
    // The server declares 100,000 bytes and closes after some of them.
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?short=1000")), "");
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?short=0")), "");
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?drop_after=99999")), "");
    // A chunked body cut short is no body either: the transfer ended in an error.
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?chunked=1&drop_after=4096")), "");
}

// Every failed transfer names why it failed; an error status is a whole transfer that is no
// successful answer; ftp has no HTTP status and succeeds as a whole transfer.
TEST_F(HttpGetTest, FailuresNameTheirKind) {
    CurlHttpClient client;
    testing::TempDir served;
    { std::ofstream(served.file("Soft.html"), std::ios::binary) << "[Config]\nstate=1\n"; }
    testing::FtpServer ftp(served.path());
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    struct KindCase {
        std::string address;
        bool ok;
        bool succeeded;
        long status;
        HttpFailure failure;
    };
    const KindCase cases[] = {
        {url("/hundred-k.bin"), true, true, 200, HttpFailure::None},
        {url("/hundred-k.bin?status=503"), true, false, 503, HttpFailure::None},
        {url("/missing.ini"), true, false, 404, HttpFailure::None},
        {url("/hundred-k.bin?chunked=1&drop_after=3000"), false, false, 200, HttpFailure::Cut},
        {url("/hundred-k.bin?short=3000"), false, false, 200, HttpFailure::Cut},
        {url("/hundred-k.bin?encoding=gzip"), false, false, 200, HttpFailure::Cut},
        {closed, false, false, 0, HttpFailure::Refused},
        {"ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/Soft.html", true, true, 0, HttpFailure::None},
    };
    for (const KindCase& c : cases) {
        const HttpResponse r = client.fetch({c.address, 1u << 20, {}, {}});
        EXPECT_EQ(r.ok, c.ok) << c.address;
        EXPECT_EQ(r.succeeded(), c.succeeded) << c.address;
        EXPECT_EQ(r.status, c.status) << c.address;
        EXPECT_EQ(static_cast<int>(r.failure), static_cast<int>(c.failure)) << c.address;
        if (!c.ok) {
            EXPECT_TRUE(r.body.empty()) << c.address;
        }
    }
    const HttpResponse over = client.fetch({url("/hundred-k.bin?chunked=1"), 1000, {}, {}});
    EXPECT_EQ(static_cast<int>(over.failure), static_cast<int>(HttpFailure::TooLarge));
    ::close(probe);
}

TEST_F(HttpGetTest, UnreachableServerGivesEmptyBytes) {
    // A port that was just free: nothing listens there, so the connection is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    EXPECT_EQ(HttpGet("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"), "");
    EXPECT_EQ(HttpGet("not a url"), "");
    EXPECT_EQ(HttpGet(""), "");
    EXPECT_EQ(HttpGet("file:///etc/hostname"), "");  // only http, https and ftp are fetched
}

TEST_F(HttpGetTest, SendsTheProgramsRequestHeaders) {
    const std::string headers = HttpGet(url("/__headers"));
    EXPECT_NE(headers.find("User-Agent: HTTPREAD\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Cache-Control: no-cache\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Pragma: no-cache\n"), std::string::npos) << headers;
    // Every encoding libcurl decodes is offered.
    EXPECT_NE(headers.find("Accept-Encoding: "), std::string::npos) << headers;
    EXPECT_NE(headers.find("gzip"), std::string::npos) << headers;
}

TEST_F(HttpGetTest, ProxyEnvironmentIsIgnored) {
    // A proxy that refuses every connection: a fetch that used it would come back empty.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, "http://127.0.0.1:1", 1);
    const std::string body = HttpGet(url("/five-thousand.bin"));
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
    EXPECT_EQ(body, file("five-thousand.bin"));
}

TEST_F(HttpGetTest, StopFromAnotherThreadAbortsWithEmptyBytes) {
    struct CancelCase {
        const char* name;
        const char* path;  // would deliver a whole body if not stopped (after a minute)
    };
    const CancelCase cases[] = {
        {"waiting for the answer", "/five-thousand.bin?delay_ms=60000"},
        {"in the middle of the body", "/hundred-k.bin?rate=1000"},
        {"chunked body", "/hundred-k.bin?rate=1000&chunked=1"},
    };
    for (const auto& c : cases) {
        std::stop_source stop;
        std::jthread canceller([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        EXPECT_EQ(HttpGet(url(c.path), stop.get_token()), "") << c.name;
    }
    std::stop_source already;
    already.request_stop();
    EXPECT_EQ(HttpGet(url("/five-thousand.bin"), already.get_token()), "");
}

TEST_F(HttpGetTest, ClientIsUsableThroughItsInterfaceFromManyThreads) {
    CurlHttpClient client;
    HttpClient& http = client;
    std::vector<std::string> bodies(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            threads.emplace_back(
                [&, i] { bodies[i] = http.get(url(i % 2 ? "/big.bin" : "/hundred-k.bin")); });
    }
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_TRUE(bodies[i] == file(i % 2 ? "big.bin" : "hundred-k.bin")) << i;
}

// Bodies over the request's limit are failures whatever way they come: declared, chunked,
// compressed or endless; a body of exactly the limit is whole.
TEST_F(HttpGetTest, BodiesBeyondTheLimitFail) {
    CurlHttpClient client;
    const std::size_t limit = 100000;
    struct LimitCase {
        const char* path;
        std::size_t limit;
        bool ok;
    };
    const LimitCase cases[] = {
        {"/hundred-k.bin", limit, true},
        {"/hundred-k.bin", limit - 1, false},
        {"/hundred-k.bin?chunked=1", limit - 1, false},
        {"/hundred-k.bin?gzip=1", limit - 1, false},  // the decoded size counts
        {"/__endless", 4u << 20, false},
    };
    for (const LimitCase& c : cases) {
        const HttpResponse r = client.fetch({url(c.path), c.limit, {}, {}});
        EXPECT_EQ(r.ok, c.ok) << c.path << " " << c.limit;
        EXPECT_EQ(r.body.size(), c.ok ? limit : 0u) << c.path;
    }
}

// Compressed answers are decoded; a body that does not match its claimed encoding fails, and so
// does a redirect to anything but http, https or ftp.
TEST_F(HttpGetTest, EncodingsAndRedirects) {
    const std::string file = HttpGetTest::file("hundred-k.bin");
    EXPECT_TRUE(HttpGet(url("/hundred-k.bin?gzip=1")) == file);
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?encoding=gzip")), "");
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?encoding=deflate")), "");
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?encoding=x-unheard-of")), "");
    EXPECT_TRUE(HttpGet(url("/x?redirect=/hundred-k.bin")) == file);
    EXPECT_EQ(HttpGet(url("/x?redirect=file:///etc/hostname")), "");
    EXPECT_EQ(HttpGet(url("/x?redirect=dict://127.0.0.1/x")), "");
}

// Validators come back with the answer and make a repeated request a bodiless 304; values with
// control characters are neither taken from an answer nor sent.
TEST_F(HttpGetTest, ConditionalRequests) {
    CurlHttpClient client;
    const HttpResponse first = client.fetch({url("/hundred-k.bin?validators=1"), SIZE_MAX, {}, {}});
    ASSERT_TRUE(first.ok);
    ASSERT_FALSE(first.etag.empty());
    ASSERT_FALSE(first.lastModified.empty());
    for (const HttpRequest& again :
         {HttpRequest{url("/hundred-k.bin?validators=1"), SIZE_MAX, first.etag, {}},
          HttpRequest{url("/hundred-k.bin?validators=1"), SIZE_MAX, {}, first.lastModified}}) {
        const HttpResponse r = client.fetch(again);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.status, 304);
        EXPECT_EQ(r.body, "");
    }
    EXPECT_EQ(client.fetch({url("/hundred-k.bin?etag=%22a%01b%22"), SIZE_MAX, {}, {}}).etag, "");
    EXPECT_EQ(client.fetch({url("/hundred-k.bin?etag=%22ab%22"), SIZE_MAX, {}, {}}).etag, "\"ab\"");
    const HttpResponse echoed = client.fetch({url("/__headers"), SIZE_MAX, "\"x\"\r\nX-Forged: 1", "\"y\""});
    EXPECT_EQ(echoed.body.find("X-Forged"), std::string::npos) << echoed.body;
    EXPECT_EQ(echoed.body.find("If-None-Match"), std::string::npos) << echoed.body;
    EXPECT_NE(echoed.body.find("If-Modified-Since: \"y\""), std::string::npos) << echoed.body;
}

// Many requests run at once (eight connections to one host), each reported as it ends; a stop
// ends the outstanding ones at once, and the server sees their clients go.
TEST_F(HttpGetTest, ManyAtOnceAndStoppedTogether) {
    testing::TestServer server;
    { std::ofstream(server.root() + "/a.bin", std::ios::binary) << "abc"; }
    CurlHttpClient client;
    std::vector<HttpRequest> quick;
    for (int i = 0; i < 20; ++i)
        quick.push_back({server.url("a.bin?delay_ms=50&n=" + std::to_string(i)), 10, {}, {}});
    std::vector<int> calls(quick.size());
    client.fetchAll(quick, [&](std::size_t i, HttpResponse&& r) {
        ++calls.at(i);
        EXPECT_TRUE(r.ok && r.body == "abc") << i;
    });
    EXPECT_EQ(calls, std::vector<int>(quick.size(), 1));

    std::vector<HttpRequest> held;
    for (int i = 0; i < 12; ++i)
        held.push_back({server.url("a.bin?hold_ms=600000&n=" + std::to_string(i)), 10, {}, {}});
    std::stop_source stop;
    std::string log;
    std::jthread watcher([&] {
        // Eight are answered at once (their headers came), the rest wait for a connection.
        for (int round = 0; round < 6000; ++round) {
            log = HttpGet(server.url("__log"));
            int begun = 0;
            for (std::size_t at = 0; (at = log.find("begin /a.bin?hold_ms", at)) != std::string::npos; ++at)
                ++begun;
            if (begun >= 8) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop.request_stop();
    });
    int answered = 0;
    client.fetchAll(
        held, [&](std::size_t, HttpResponse&&) { ++answered; }, stop.get_token());
    watcher.join();
    EXPECT_EQ(answered, 0);
    int begun = 0;
    for (std::size_t at = 0; (at = log.find("begin /a.bin?hold_ms", at)) != std::string::npos; ++at) ++begun;
    EXPECT_EQ(begun, 8) << log;
    int gone = 0;
    for (int round = 0; round < 6000 && gone < 8; ++round) {
        log = HttpGet(server.url("__log"));
        gone = 0;
        for (std::size_t at = 0; (at = log.find("gone /a.bin?hold_ms", at)) != std::string::npos; ++at)
            ++gone;
        if (gone < 8) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(gone, 8) << log;
}

// ftp sources are fetched again (a local ftp server on 127.0.0.1).
TEST_F(HttpGetTest, FtpSourcesAreFetched) {
    testing::TempDir served;
    { std::ofstream(served.file("Soft.html"), std::ios::binary) << "[Config]\nstate=1\n"; }
    testing::FtpServer ftp(served.path());
    EXPECT_EQ(HttpGet("ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/Soft.html"), "[Config]\nstate=1\n");
    EXPECT_EQ(HttpGet("ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/missing.html"), "");
    // An http answer may redirect to ftp.
    EXPECT_EQ(HttpGet(url("/x?redirect=ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/Soft.html")),
              "[Config]\nstate=1\n");
}

}  // namespace
}  // namespace ovelin::platform
