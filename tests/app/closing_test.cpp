// Ending the program while a host name is being resolved (the catalogue's, a download's size
// check): the program ends at once instead of waiting for the resolver.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdint>
#include <filesystem>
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

// Runs the program in a mount namespace of its own whose /etc/resolv.conf names the silent server
// (with a resolver that would keep asking for minutes), waits for its name query, asks it to end
// (SIGTERM, as a logout or `kill` sends) and returns how long it took to end; -1 when this machine
// cannot set that up (the test is then skipped by the caller).
struct SilentRun {
    bool skipped = false;
    std::string why;
    qint64 endedMs = -1;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    std::string output;
};

SilentRun runWithSilentNameServer(const QStringList& arguments) {
    SilentRun run;
    SilentNameServer nameServer;
    if (!nameServer.listening()) {
        run.skipped = true;
        run.why = "port 53 on a loopback address cannot be bound (not root?)";
        return run;
    }
    ovelin::testing::TempDir dir;
    const std::string resolv = dir.file("resolv.conf");
    std::ofstream(resolv) << "nameserver " << SilentNameServer::address()
                          << "\noptions timeout:30 attempts:5\n";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CACHE_HOME", QString::fromStdString(dir.file("cache")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir.file("data")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start("unshare",
                  QStringList{"--mount", "sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                              QString::fromStdString(resolv), QStringLiteral(OVELIN_EXECUTABLE)} +
                      arguments);
    if (!program.waitForStarted(10000)) {
        run.skipped = true;
        run.why = "unshare cannot be started";
        return run;
    }
    bool queried = false;
    for (int waited = 0; waited < 600 && !queried; ++waited) {
        queried = nameServer.queried(100);
        if (!queried && program.state() == QProcess::NotRunning) break;
    }
    if (!queried) {
        program.kill();
        program.waitForFinished(10000);
        run.output = program.readAll().toStdString();
        if (run.output.rfind("unshare:", 0) == 0 || run.output.rfind("mount:", 0) == 0) {
            run.skipped = true;
            run.why = "no private mount namespace here: " + run.output;
        }
        return run;
    }

    QElapsedTimer timer;
    timer.start();
    program.terminate();
    // The resolver would keep waiting for minutes; the program must not wait for it.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(10000);
        return run;
    }
    run.endedMs = timer.elapsed();
    run.exitStatus = program.exitStatus();
    run.exitCode = program.exitCode();
    run.output = program.readAll().toStdString();
    return run;
}

// The window while the catalogue's host name is being resolved.
TEST(ClosingTest, SigtermWhileTheNameServerNeverAnswers) {
    const SilentRun run =
        runWithSilentNameServer({"--catalogue", "http://catalogue.ovelin-store.test/Soft.html"});
    if (run.skipped) GTEST_SKIP() << run.why;
    ASSERT_GE(run.endedMs, 0) << "the program waited for the name server: " << run.output;
    std::cout << "ended " << run.endedMs << " ms after SIGTERM\n";
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// `ovelin-store download` while its size check resolves the download's host name: the command
// ends as for any SIGTERM (status 143), without waiting for the resolver.
TEST(ClosingTest, DownloadCommandEndsDuringTheSizeCheckWhileTheNameServerNeverAnswers) {
    ovelin::testing::TempDir dir;
    const std::string catalogue = dir.file("catalogue.ini");
    std::ofstream(catalogue) << "[Config]\nstate=1\n[Type]\n1=A\n[Big]\nType=1\nSoftUrl="
                                "http://files.ovelin-store.test/big.iso\nFile=big.iso\n";
    const SilentRun run =
        runWithSilentNameServer({"download", "Big", "--dir", QString::fromStdString(dir.file("downloads")),
                                 "--catalogue", QString::fromStdString(catalogue)});
    if (run.skipped) GTEST_SKIP() << run.why;
    ASSERT_GE(run.endedMs, 0) << "the command waited for the name server: " << run.output;
    std::cout << "download command ended " << run.endedMs << " ms after SIGTERM\n";
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.output;
    EXPECT_EQ(run.exitCode, 143) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("downloads/big.iso")));
}

}  // namespace
