// Stopping aria2 through its JSON-RPC interface (the way the Windows program stops its console
// child), with the real aria2c and the local test server: a stopped run leaves aria2's control
// file and the next run continues the partial with a Range request; a run that is not stopped
// ends by itself once its download is over, with aria2's own summary. The interface's token is
// never on aria2's command line, and never goes to a process that took the port before aria2.
//
// Linux only: under Wine the child's command line and the owner of a listening socket come from
// Wine's emulation (the program's Wine stage stops its aria2 through this stopper end to end).

#include "runtime/rpc_aria2_stopper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "download/aria2_command.h"
#include "download/aria2_rpc.h"
#include "download/aria2_summary.h"
#include "platform/file_system.h"
#include "platform/linux/linux_file_system.h"
#include "platform/loopback_post.h"
#include "runtime/aria2_process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::runtime {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    return platform::ReadWholeFile(path).value_or("");
}

// A process that took a port on 127.0.0.1 first: it accepts every connection and keeps what it is
// sent.
class Squatter {
  public:
    Squatter() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~Squatter() {
        m_thread.request_stop();
        m_thread.join();
        ::close(m_fd);
    }

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    std::string received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

  private:
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd listening{m_fd, POLLIN, 0};
            if (::poll(&listening, 1, 20) <= 0) continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) continue;
            ++m_connections;
            char buffer[4096];
            pollfd reading{client, POLLIN, 0};
            while (::poll(&reading, 1, 200) > 0) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                std::lock_guard lock(m_mutex);
                m_received.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(client);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::jthread m_thread;
};

// The arguments of a running process, as every local process can read them.
std::vector<std::string> commandLineOf(qint64 pid) {
    const std::string text = readAll("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    std::istringstream in(text);
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    return arguments;
}

class RpcStopTest : public ::testing::Test {
  protected:
    // One aria2 run with the engine's arguments, stopped through JSON-RPC.
    struct Run {
        explicit Run(std::unique_ptr<RpcAria2Stopper> stopper = std::make_unique<RpcAria2Stopper>())
            : runner{nullptr, QStringLiteral("stdbuf"), Aria2ProcessRunner::kStopWaitMs, std::move(stopper)} {
        }
        Aria2ProcessRunner runner;
        bool finished = false;
        download::JobResult result;
    };

    void start(Run& run, const std::string& url, const download::Aria2Options& options = {}) {
        const std::optional<download::Aria2Output> output = download::ResolveAria2Output(m_target, m_fs);
        ASSERT_TRUE(output);
        run.runner.start(m_aria2, download::BuildAria2Arguments(*output, url, options), m_dir.path(), {},
                         [&run](const download::JobResult& result) {
                             run.result = result;
                             run.finished = true;
                         });
    }

    std::uint64_t written() const { return m_fs.fileSize(m_target).value_or(0); }

    testing::TempDir m_dir;
    testing::TestServer m_server{std::string(), {"image.bin:6M"}};
    platform::LinuxFileSystem m_fs;
    std::string m_aria2 = [] {
        const char* path = std::getenv("OVELIN_ARIA2C");
        return std::string(path != nullptr && *path != '\0' ? path : "/usr/bin/aria2c");
    }();
    std::string m_target = m_dir.file("image.iso");
};

TEST_F(RpcStopTest, AStoppedRunIsContinuedWithARangeRequest) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    {
        Run first;
        start(first, m_server.url("image.bin?rate=1M"));
        // Stopped once a true part of the file is there (file allocation is off below 100 MiB).
        ASSERT_TRUE(QTest::qWaitFor([&] { return written() >= 1024 * 1024 || first.finished; }, 60000));
        ASSERT_FALSE(first.finished) << first.result.output;
        first.runner.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.finished; }, 60000));
        EXPECT_EQ(first.result.ending, download::JobResult::Ending::Exited);
        EXPECT_EQ(first.result.exitStatus, download::kAria2StoppedStatus) << first.result.output;
        EXPECT_TRUE(fs::exists(m_target + ".aria2"));
    }
    Run second;
    start(second, m_server.url("image.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.finished; }, 120000));
    EXPECT_EQ(second.result.exitStatus, 0) << second.result.output;
    EXPECT_TRUE(download::IsDownloadCompleted(second.result));
    EXPECT_TRUE(readAll(m_target) == readAll(m_server.root() + "/image.bin"));
    EXPECT_FALSE(fs::exists(m_target + ".aria2"));
    bool ranged = false;
    for (const std::string& request : m_server.requests()) {
        if (request.starts_with("GET /image.bin bytes=") && !request.ends_with("bytes=0-")) ranged = true;
    }
    EXPECT_TRUE(ranged) << "the second run did not continue the partial";
}

// A limit given at the start and one changed while aria2 downloads reach it (aria2's own answer to
// getGlobalOption says so), the second through its interface without a restart, and the file still
// arrives whole.
TEST_F(RpcStopTest, ASpeedLimitChangedDuringTheDownloadReachesTheRunningAria2) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    const int port = platform::FreeLoopbackPort();
    const std::string secret = download::MakeRpcSecret();
    Run run(std::make_unique<RpcAria2Stopper>(
        0, [port] { return port; }, [secret] { return secret; }));
    // aria2's answer: {"id":..,"jsonrpc":"2.0","result":{..,"max-overall-download-limit":"N",..}}
    const auto limitInForce = [&]() -> std::string {
        const platform::LoopbackAnswer answer = platform::PostToLoopback(
            port, "/jsonrpc", download::Aria2RpcCall("aria2.getGlobalOption", secret), 1000);
        const std::string key = "\"max-overall-download-limit\":\"";
        const std::size_t at = answer.body.find(key);
        if (!answer.ok || at == std::string::npos) return "?";
        return answer.body.substr(at + key.size(), answer.body.find('"', at + key.size()) - at - key.size());
    };
    download::Aria2Options options;
    options.speedLimit = 1024 * 1024;
    start(run, m_server.url("image.bin?rate=2M"), options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written() > 0 || run.finished; }, 60000));
    ASSERT_FALSE(run.finished) << run.result.output;
    const qint64 pid = run.runner.processId();
    EXPECT_EQ(limitInForce(), "1048576");
    ASSERT_TRUE(run.runner.changeSpeedLimit(512 * 1024));
    EXPECT_TRUE(QTest::qWaitFor([&] { return limitInForce() == "524288"; }, 30000)) << limitInForce();
    ASSERT_TRUE(run.runner.changeSpeedLimit(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return limitInForce() == "0"; }, 30000)) << limitInForce();
    EXPECT_EQ(run.runner.processId(), pid) << "aria2 was started again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 120000));
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
    EXPECT_TRUE(readAll(m_target) == readAll(m_server.root() + "/image.bin"));
}

// A stop asked at once, while aria2 still waits for the stopper to let its download go on, ends
// the run as a stop at any other moment does: aria2's status 7, its download's own row.
TEST_F(RpcStopTest, AStopAskedBeforeTheDownloadBeganEndsItAsStopped) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    Run run;
    start(run, m_server.url("image.bin?rate=1M"));
    run.runner.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 60000));
    EXPECT_EQ(run.result.ending, download::JobResult::Ending::Exited);
    EXPECT_EQ(run.result.exitStatus, download::kAria2StoppedStatus) << run.result.output;
    const std::optional<std::vector<download::Aria2ResultRow>> rows =
        download::ReadDownloadResults(run.result.output);
    ASSERT_TRUE(rows) << run.result.output;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().stat, download::Aria2Stat::InProgress);
}

// With its interface open aria2 would wait for further work for ever: the stopper ends it once
// nothing is left, also when the download failed.
TEST_F(RpcStopTest, ARunEndsByItselfWhenItsDownloadIsOverOrFailed) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    struct Case {
        const char* path;
        int status;
        bool done;
    };
    for (const Case& c : {Case{"image.bin", 0, true}, Case{"image.bin?status=404", 3, false}}) {
        SCOPED_TRACE(c.path);
        Run run;
        start(run, m_server.url(c.path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 120000));
        EXPECT_EQ(run.result.exitStatus, c.status) << run.result.output;
        EXPECT_EQ(download::IsDownloadCompleted(run.result), c.done);
    }
}

// The token is in a file of the user's own while aria2 starts, never among its arguments; the
// file goes as soon as aria2 listens (it has read it by then), while the download runs.
TEST_F(RpcStopTest, TheTokenIsNeverOnTheCommandLineAndItsFileGoesOnceAria2Listens) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    const std::string secret = download::MakeRpcSecret();
    Run run(std::make_unique<RpcAria2Stopper>(0, std::function<int()>(), [&secret] { return secret; }));
    start(run, m_server.url("image.bin?rate=1M"));
    // Bytes arrive only once the stopper has found aria2 listening and let its download go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written() >= 256 * 1024 || run.finished; }, 60000));
    ASSERT_FALSE(run.finished) << run.result.output;
    const std::vector<std::string> arguments = commandLineOf(run.runner.processId());
    ASSERT_FALSE(arguments.empty());
    std::string configuration;
    for (const std::string& argument : arguments) {
        EXPECT_EQ(argument.find(secret), std::string::npos) << argument;
        EXPECT_EQ(argument.find("rpc-secret"), std::string::npos) << argument;
        if (argument.starts_with("--conf-path=")) configuration = argument.substr(12);
    }
    ASSERT_FALSE(configuration.empty());
    EXPECT_FALSE(fs::exists(configuration));
    EXPECT_EQ(readAll("/proc/" + std::to_string(run.runner.processId()) + "/environ").find(secret),
              std::string::npos);
    run.runner.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 60000));
    EXPECT_EQ(run.result.exitStatus, download::kAria2StoppedStatus) << run.result.output;
}

// The file aria2 reads its token from: made afresh for every run under a name nobody could have
// chosen first, readable by the user alone, holding the token and nothing else, and gone with the
// run however it ends.
TEST(RpcConfiguration, TheTokensFileIsTheUsersAloneAndGoesWithTheRun) {
    RpcAria2Stopper stopper(
        0, [] { return 41234; }, [] { return std::string("0123456789abcdef0123456789abcdef"); });
    std::vector<std::string> seen;
    for (int run = 0; run < 2; ++run) {
        const std::optional<std::vector<std::string>> options = stopper.prepare();
        ASSERT_TRUE(options);
        std::string configuration;
        for (const std::string& option : *options) {
            EXPECT_EQ(option.find("0123456789abcdef"), std::string::npos) << option;
            if (option.starts_with("--conf-path=")) configuration = option.substr(12);
        }
        ASSERT_FALSE(configuration.empty());
        struct stat info {};
        ASSERT_EQ(::stat(configuration.c_str(), &info), 0) << configuration;
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(readAll(configuration), "rpc-secret=0123456789abcdef0123456789abcdef\n");
        for (const std::string& earlier : seen) {
            EXPECT_NE(configuration, earlier);
            EXPECT_FALSE(fs::exists(earlier)) << "the file of an earlier run is left: " << earlier;
        }
        seen.push_back(configuration);
    }
    stopper.ended();
    EXPECT_FALSE(fs::exists(seen.back()));
}

// Another process listens on the chosen port before aria2 can (aria2 then listens on IPv6 alone):
// nothing is ever sent there, that aria2 is ended before its download began, and the run starts
// again on another port. A port that stays taken ends the job unstarted.
TEST_F(RpcStopTest, APortTakenBeforeAria2BindsItGetsNothingAndTheRunMovesToAnother) {
    if (!fs::exists(m_aria2)) GTEST_SKIP() << "no aria2c at " << m_aria2;
    Squatter squatter;
    ASSERT_NE(squatter.port(), 0);
    {
        int chosen = 0;
        Run run(std::make_unique<RpcAria2Stopper>(
            0, [&] { return ++chosen == 1 ? squatter.port() : platform::FreeLoopbackPort(); }));
        start(run, m_server.url("image.bin"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 120000));
        EXPECT_EQ(chosen, 2);
        EXPECT_TRUE(download::IsDownloadCompleted(run.result)) << run.result.output;
        EXPECT_TRUE(readAll(m_target) == readAll(m_server.root() + "/image.bin"));
    }
    fs::remove(m_target);
    {
        int chosen = 0;
        Run run(std::make_unique<RpcAria2Stopper>(0, [&] {
            ++chosen;
            return squatter.port();
        }));
        const std::size_t requests = m_server.requests().size();
        start(run, m_server.url("image.bin"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.finished; }, 120000));
        EXPECT_EQ(run.result.ending, download::JobResult::Ending::NotStarted) << run.result.output;
        EXPECT_EQ(m_server.requests().size(), requests) << "a paused aria2 asked the server";
        EXPECT_EQ(chosen, Aria2ProcessRunner::kStartAttempts);
        EXPECT_FALSE(fs::exists(m_target));
        EXPECT_FALSE(fs::exists(m_target + ".aria2"));
    }
    EXPECT_EQ(squatter.connections(), 0);
    EXPECT_EQ(squatter.received(), "");
}

}  // namespace
}  // namespace ovelin::runtime
