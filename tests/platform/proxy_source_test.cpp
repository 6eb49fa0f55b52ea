#include "platform/proxy_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/curl/curl_file_size_probe.h"
#include "platform/curl/curl_http_client.h"
#include "tests/support/test_server.h"

namespace ovelin::platform {
namespace {

using ovelin::testing::TestServer;

TEST(RouteFromProxyText, TakesTheCredentialsApartAndDefaultsToHttp) {
    const struct {
        const char* text;
        ProxyRoute route;
    } cases[] = {
        {"proxy.lan:3128", {"http://proxy.lan:3128", "", "", ""}},
        {"http://proxy.lan:3128/", {"http://proxy.lan:3128", "", "", ""}},
        {"http://li%40x:p%3As@10.0.0.1:8080", {"http://10.0.0.1:8080", "li%40x", "p%3As", ""}},
        {"http://li@[::1]:8080", {"http://[::1]:8080", "li", "", ""}},
        {"", {}},
        {"http://", {}},
        {"http://u:p@", {}},
    };
    for (const auto& c : cases) {
        const ProxyRoute route = RouteFromProxyText(c.text);
        EXPECT_EQ(route.proxy, c.route.proxy) << c.text;
        EXPECT_EQ(route.user, c.route.user) << c.text;
        EXPECT_EQ(route.password, c.route.password) << c.text;
    }
}

// The variables of this test's own process, set and taken away again.
class ProxyVariables : public ::testing::Test {
  protected:
    ~ProxyVariables() override {
        for (const char* name : kNames) unsetenv(name);
    }
    static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                             "ALL_PROXY",  "no_proxy",    "NO_PROXY",    "ftp_proxy",
                                             "FTP_PROXY",  "HTTP_PROXY"};
    ProxyVariables() {
        for (const char* name : kNames) unsetenv(name);
    }
};

TEST_F(ProxyVariables, TheSystemsProxyIsTheEnvironmentsForEachScheme) {
    SystemProxy system;
    EXPECT_TRUE(system.routeFor("http://a/x").direct());
    setenv("HTTP_PROXY", "http://upper:1", 1);  // as curl and aria2: only the lower-case name for http
    EXPECT_TRUE(system.routeFor("http://a/x").direct());
    setenv("http_proxy", "http://plain:3128", 1);
    setenv("HTTPS_PROXY", "secure:3129", 1);
    setenv("no_proxy", "localhost,.lan", 1);
    EXPECT_EQ(system.routeFor("http://a/x").proxy, "http://plain:3128");
    EXPECT_EQ(system.routeFor("http://a/x").noProxy, "localhost,.lan");
    EXPECT_EQ(system.routeFor("https://a/x").proxy, "http://secure:3129");
    EXPECT_TRUE(system.routeFor("ftp://a/x").direct());
    setenv("all_proxy", "every:1", 1);
    EXPECT_EQ(system.routeFor("ftp://a/x").proxy, "http://every:1");
}

HttpRequest get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

class FixedProxy : public ProxySource {
  public:
    explicit FixedProxy(ProxyRoute route) : m_route(std::move(route)) {}
    ProxyRoute routeFor(const std::string&) const override { return m_route; }

  private:
    ProxyRoute m_route;
};

// The fetcher (catalogue and icons) and the size check go through the proxy they are given,
// credentials included, and directly without one.
TEST(CurlThroughAProxy, FetchesAndSizeChecksGoThroughTheProxyGiven) {
    TestServer server({}, {"icon.png:3K"});
    TestServer proxy(TestServer::ProxyMode{});
    const FixedProxy through({"http://127.0.0.1:" + std::to_string(proxy.port()), "li", "secret", ""});
    CurlHttpClient http;
    CurlFileSizeProbe probe;
    EXPECT_TRUE(http.fetch(get(server.url("icon.png"))).succeeded());
    EXPECT_EQ(probe.fileSize(server.url("icon.png")), 3072u);
    EXPECT_TRUE(proxy.requests().empty()) << "without a source nothing goes through a proxy";

    http.setProxySource(&through);
    probe.setProxySource(&through);
    const HttpResponse fetched = http.fetch(get(server.url("icon.png")));
    EXPECT_TRUE(fetched.succeeded());
    EXPECT_TRUE(fetched.viaProxy);
    EXPECT_EQ(fetched.body.size(), 3072u);
    EXPECT_EQ(probe.fileSize(server.url("icon.png")), 3072u);
    const std::string line = "GET " + server.url("icon.png") + " Basic bGk6c2VjcmV0";  // li:secret
    EXPECT_EQ(proxy.requests(), (std::vector<std::string>{line, line}));

    TestServer asking(TestServer::ProxyMode{true});
    const FixedProxy refused({"http://127.0.0.1:" + std::to_string(asking.port()), "", "", ""});
    http.setProxySource(&refused);
    const HttpResponse answered = http.fetch(get(server.url("icon.png")));
    EXPECT_TRUE(answered.viaProxy);
    EXPECT_EQ(answered.status, 407);
    EXPECT_FALSE(answered.succeeded());
}

}  // namespace
}  // namespace ovelin::platform
