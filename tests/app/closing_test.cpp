// Closing while the catalogue's host name is being resolved: the program ends at once instead
// of waiting for the resolver.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// A name server that never answers: a UDP socket on port 53 of a loopback address that no one
// reads from. Port 53 needs root (as in CI); elsewhere the test cannot be set up.
class SilentNameServer {
  public:
    SilentNameServer() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(kAddress);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (m_fd >= 0) ::close(m_fd);
            m_fd = -1;
        }
    }
    ~SilentNameServer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool listening() const { return m_fd >= 0; }
    // Whether a query has arrived within `ms` milliseconds (it stays unanswered).
    bool queried(int ms) const {
        pollfd pfd{m_fd, POLLIN, 0};
        return ::poll(&pfd, 1, ms) > 0;
    }
    static std::string address() { return "127.83.53.1"; }

  private:
    static constexpr std::uint32_t kAddress = (127u << 24) | (83u << 16) | (53u << 8) | 1u;
    int m_fd = -1;
};

// The program runs in a mount namespace of its own whose /etc/resolv.conf names the silent
// server (with a resolver that would keep asking for minutes). Once its query is there, the
// program is asked to end (SIGTERM, as a logout sends) and must end long before the resolver
// would give up.
TEST(ClosingTest, SigtermWhileTheNameServerNeverAnswers) {
    SilentNameServer nameServer;
    if (!nameServer.listening()) GTEST_SKIP() << "port 53 on a loopback address cannot be bound (not root?)";
    ovelin::testing::TempDir dir;
    const std::string resolv = dir.file("resolv.conf");
    std::ofstream(resolv) << "nameserver " << SilentNameServer::address()
                          << "\noptions timeout:30 attempts:5\n";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CACHE_HOME", QString::fromStdString(dir.file("cache")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start("unshare", {"--mount", "sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                              QString::fromStdString(resolv), QStringLiteral(OVELIN_EXECUTABLE),
                              "--catalogue", "http://catalogue.ovelin-store.test/Soft.html"});
    ASSERT_TRUE(program.waitForStarted(10000));
    bool queried = false;
    for (int waited = 0; waited < 600 && !queried; ++waited) {
        queried = nameServer.queried(100);
        if (!queried && program.state() == QProcess::NotRunning) break;
    }
    if (!queried && program.state() == QProcess::NotRunning) {
        const std::string output = program.readAll().toStdString();
        if (output.rfind("unshare:", 0) == 0 || output.rfind("mount:", 0) == 0)
            GTEST_SKIP() << "no private mount namespace here: " << output;
        FAIL() << "the program ended before resolving: " << output;
    }
    ASSERT_TRUE(queried) << "the program never asked the name server";

    QElapsedTimer timer;
    timer.start();
    program.terminate();
    // The resolver would keep waiting for minutes; the program must not wait for it.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program waited for the name server";
    std::cout << "ended " << timer.elapsed() << " ms after SIGTERM\n";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
