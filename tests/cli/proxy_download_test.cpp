// The proxy setting through the built program: the catalogue, the size check and aria2's download
// go through a real HTTP proxy on 127.0.0.1 (the test server's proxy mode) when one is chosen, and
// nothing does when none is.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace {

using ovelin::testing::TempDir;
using ovelin::testing::TestServer;

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ProxyDownloadTest : public ::testing::Test {
  protected:
    ProxyDownloadTest() {
        // The catalogue is asked for as "localhost", the file as "127.0.0.1": a bypass list can
        // then tell them apart.
        std::ofstream(m_server.root() + "/cat.ini", std::ios::binary)
            << "[Config]\nstate=1\n[Type]\n1=工具\n[Alpha]\nType=工具\nIcon=10\nSoftUrl="
            << m_server.url("alpha.bin") << "\nFile=alpha.bin\nTime=2024\nBit=1MB\ndescribe=x\n";
        m_catalogue = "http://localhost:" + std::to_string(m_server.port()) + "/cat.ini";
    }

    CliRun run(const std::vector<std::string>& args,
               const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            env.remove(name);
        for (const auto& [name, value] : extraEnv) env.insert(name, value);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_home.file("data")));
        env.insert("HOME", QString::fromStdString(m_home.path()));
        process.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& a : args) list << QString::fromStdString(a);
        process.start(OVELIN_EXECUTABLE, list);
        EXPECT_TRUE(process.waitForFinished(180000)) << "the program did not end";
        CliRun r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    CliRun download(const std::vector<std::string>& extra = {},
                    const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
        std::vector<std::string> args{"download", "Alpha", "--dir", m_out.path(), "--catalogue", m_catalogue};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, extraEnv);
    }

    // What the proxy saw, by kind: the catalogue's request and the file's (the size check and
    // aria2's).
    static std::pair<std::size_t, std::size_t> seen(const TestServer& proxy) {
        std::size_t catalogue = 0;
        std::size_t file = 0;
        for (const std::string& line : proxy.requests()) {
            if (line.find("/cat.ini ") != std::string::npos) ++catalogue;
            if (line.find("/alpha.bin ") != std::string::npos) ++file;
        }
        return {catalogue, file};
    }

    TempDir m_home;
    TempDir m_out;
    TestServer m_server{{}, {"alpha.bin:1M"}};
    std::string m_catalogue;
};

// With the proxy chosen (for one run, stored, or as the system's) the proxy sees the catalogue,
// the size check and the download, and the file arrives whole; with none it sees nothing.
TEST_F(ProxyDownloadTest, TheProxyChosenCarriesEveryRequestAndNoneCarriesNothing) {
    TestServer proxy(TestServer::ProxyMode{});
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    const std::string original = readFile(m_server.root() + "/alpha.bin");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::pair<QString, QString>> env;
        std::string stored;  // `settings set proxy` first, when not empty
        bool proxied;
    };
    const std::vector<Case> cases = {
        {"default", {}, {{"http_proxy", QString::fromStdString(address)}}, "", false},
        {"one run", {"--proxy", address}, {}, "", true},
        {"system", {"--proxy", "system"}, {{"http_proxy", QString::fromStdString(address)}}, "", true},
        {"stored", {}, {}, address, true},
        {"one run none over stored", {"--proxy", "none"}, {}, address, false},
    };
    for (const Case& c : cases) {
        if (!c.stored.empty()) {
            ASSERT_EQ(run({"settings", "set", "proxy", c.stored}).exitCode, 0);
        }
        std::filesystem::remove(m_out.file("alpha.bin"));
        const auto before = seen(proxy);
        const CliRun r = download(c.options, c.env);
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(readFile(m_out.file("alpha.bin")), original) << c.name;
        const auto after = seen(proxy);
        if (c.proxied) {
            EXPECT_EQ(after.first - before.first, 1u) << c.name << ": the catalogue";
            // The size check's GET of the first byte, then aria2's GET or GETs.
            EXPECT_GE(after.second - before.second, 2u) << c.name << ": the size check and the download";
        } else {
            EXPECT_EQ(after, before) << c.name;
        }
        if (!c.stored.empty()) {
            ASSERT_EQ(run({"settings", "reset", "proxy"}).exitCode, 0);
        }
    }
}

// A proxy that refuses connections or asks for credentials is named as the cause, for the
// catalogue (the fetcher) and for the download (aria2, the catalogue reached directly through the
// bypass list).
TEST_F(ProxyDownloadTest, AProxyThatRefusesOrAsksForCredentialsIsNamedAsTheCause) {
    TestServer asking(TestServer::ProxyMode{true});
    const std::string askingAddress = "http://127.0.0.1:" + std::to_string(asking.port());
    std::string refusingAddress;
    {
        TestServer gone(TestServer::ProxyMode{});
        refusingAddress = "http://127.0.0.1:" + std::to_string(gone.port());
    }  // nothing listens there any more
    const struct {
        const char* name;
        std::string proxy;
        std::string noProxy;
        int exitCode;
        const char* cause;
    } cases[] = {
        {"catalogue, 407", askingAddress, "", 2,
         "原因: 代理服务器要求身份验证(HTTP 407),请检查代理的用户名和密码"},
        {"catalogue, refused", refusingAddress, "", 2, "原因: 代理服务器拒绝连接,请检查代理设置"},
        {"download, 407", askingAddress, "localhost", 1,
         "原因: 代理服务器要求身份验证(HTTP 407),请检查代理的用户名和密码"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run({"settings", "set", "no-proxy", c.noProxy.empty() ? "localhost.invalid" : c.noProxy})
                      .exitCode,
                  0);
        const CliRun r = download({"--proxy", c.proxy});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_NE((r.out + r.err).find(c.cause), std::string::npos) << c.name << ": " << r.out << r.err;
        EXPECT_FALSE(std::filesystem::exists(m_out.file("alpha.bin"))) << c.name;
    }
    EXPECT_FALSE(asking.requests().empty());
}

}  // namespace
