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

#include "platform/linux/curl_http_client.h"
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
    // Without a declared length the body is what arrived.
    EXPECT_EQ(HttpGet(url("/hundred-k.bin?chunked=1&drop_after=4096")),
              file("hundred-k.bin").substr(0, 4096));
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
    EXPECT_EQ(HttpGet("file:///etc/hostname"), "");  // only http and https are fetched
}

TEST_F(HttpGetTest, SendsTheProgramsRequestHeaders) {
    const std::string headers = HttpGet(url("/__headers"));
    EXPECT_NE(headers.find("User-Agent: HTTPREAD\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Cache-Control: no-cache\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Pragma: no-cache\n"), std::string::npos) << headers;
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

}  // namespace
}  // namespace ovelin::platform
