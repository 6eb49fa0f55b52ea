// The built program against real faults: a dropped connection, a killed aria2, no aria2 at all, a
// full volume and a SIGTERM mid-work. Each ends with its message, and nothing already fetched is
// lost or written where it does not belong.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/small_volume.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using ovelin::testing::SmallVolume;
using ovelin::testing::TempDir;
using ovelin::testing::TestServer;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The processes whose parent is `parent` and whose name is `name`, from /proc.
std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename();
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile("/proc/" + id + "/stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        const long ppid = std::atol(stat.c_str() + close + 4);
        if (ppid == parent && stat[close + 2] != 'Z' && stat.substr(open + 1, close - open - 1) == name)
            found.push_back(static_cast<pid_t>(std::stol(id)));
    }
    return found;
}

// Waits up to a generous limit for `done`, while `process` still runs.
bool waitWhileRunning(QProcess& process, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (process.state() != QProcess::Running || std::chrono::steady_clock::now() > deadline) return false;
        process.waitForFinished(50);
    }
    return true;
}

// The first byte of every ranged request for `path` the server saw after the first `from` requests.
std::vector<std::uint64_t> rangeStarts(const TestServer& server, const std::string& path,
                                       std::size_t from = 0) {
    const std::vector<std::string> requests = server.requests();
    const std::string mark = path + " bytes=";
    std::vector<std::uint64_t> starts;
    for (std::size_t i = from; i < requests.size(); ++i) {
        const std::size_t at = requests[i].find(mark);
        if (at != std::string::npos) starts.push_back(std::stoull(requests[i].substr(at + mark.size())));
    }
    return starts;
}

// One entry "Big" at files/big.bin (with a query of per-request switches), served by a fresh
// server; the program runs with private configuration and cache folders.
class FaultSuite : public ::testing::Test {
  protected:
    explicit FaultSuite(const std::string& size = "16M") : m_server("", {"files/big.bin:" + size}) {}

    void publish(const std::string& query) {
        std::ofstream(m_server.root() + "/Soft.html", std::ios::binary)
            << "[Config]\nstate=1\n[Type]\n1=T\n[Big]\nType=T\nSoftUrl="
            << m_server.url("files/big.bin" + query) << "\nFile=big.bin\n";
    }

    void start(QProcess& process, const QStringList& args, const QString& path = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_home.file("data")));
        env.insert("HOME", QString::fromStdString(m_home.path()));
        if (!path.isNull()) {
            env.insert("PATH", path);
            env.remove("OVELIN_ARIA2C");
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(OVELIN_EXECUTABLE), args);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QStringList download(const std::string& dir) const {
        return {"download",    "Big",
                "--dir",       QString::fromStdString(dir),
                "--catalogue", QString::fromStdString(m_server.url("Soft.html"))};
    }

    struct Run {
        int exitCode = -1;
        std::string out, err;
    };
    Run run(const QStringList& args, const QString& path = {}) {
        QProcess process;
        start(process, args, path);
        EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }

    // The program's configuration, work and data (history) folders, nothing else.
    void expectOnlyOwnFoldersInHome() const {
        for (const std::string& name : namesIn(m_home.path()))
            EXPECT_TRUE(name == "cache" || name == "config" || name == "data") << name;
    }

    // Waits until the download's readout has been printed `count` times: bytes really arrived
    // (the target's size says nothing, aria2 allocates it whole at the start).
    static bool waitForReadouts(QProcess& process, std::string& err, int count) {
        return waitWhileRunning(process, [&] {
            err += process.readAllStandardError().toStdString();
            int seen = 0;
            for (std::size_t at = err.find("正在下载"); at != std::string::npos;
                 at = err.find("正在下载", at + 1))
                ++seen;
            return seen >= count;
        });
    }

    std::string served() const { return readFile(m_server.root() + "/files/big.bin"); }

    TempDir m_home;
    TempDir m_target;
    TestServer m_server;
};

// Each answer closes after 400 KB; aria2's own retries continue from where the last one ended.
class FaultSuiteSmall : public FaultSuite {
  protected:
    FaultSuiteSmall() : FaultSuite("1M") {}
};

TEST_F(FaultSuiteSmall, ADroppedConnectionIsContinuedToTheServedFile) {
    publish("?drop_after=400000");
    const Run r = run(download(m_target.path()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Big 下载完成！\n");
    EXPECT_TRUE(readFile(m_target.file("big.bin")) == served());
    const std::vector<std::uint64_t> starts = rangeStarts(m_server, "/files/big.bin?drop_after=400000");
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t n) { return n >= 400000; }))
        << "no ranged request continued after the drop";
    EXPECT_EQ(namesIn(m_target.path()), std::vector<std::string>{"big.bin"});
}

// Another process kills aria2 outright: the job fails with its message and keeps what aria2 left
// (a kill says nothing about the file); the next run, the server naming no release of its file and
// the catalogue giving no checksum, says why it starts over and fetches the whole file.
TEST_F(FaultSuite, AKilledAria2FailsTheJobAndTheNextRunDownloadsTheFile) {
    publish("?rate=2M");
    QProcess process;
    start(process, download(m_target.path()));
    const pid_t program = static_cast<pid_t>(process.processId());
    std::string err;
    ASSERT_TRUE(waitForReadouts(process, err, 1)) << err;
    // More than aria2 continues (4 MiB), so that the next run has a partial to judge.
    const std::string partial = m_target.file("big.bin.part");
    ASSERT_TRUE(waitWhileRunning(process, [&] {
        std::error_code error;
        return fs::file_size(partial, error) > 4608 * 1024 && !error;
    }));
    const std::vector<pid_t> aria2 = childrenNamed(program, "KwuAria2c.exe");
    ASSERT_EQ(aria2.size(), 1u);
    ::kill(aria2.front(), SIGKILL);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    err += process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Big 下载失败,请重试！"), std::string::npos) << err;
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(namesIn(m_target.path()),
              (std::vector<std::string>{"big.bin.part", "big.bin.part.aria2", "big.bin.part.aria2.source"}));
    expectOnlyOwnFoldersInHome();

    publish("");
    const std::size_t before = m_server.requests().size();
    const Run again = run(download(m_target.path()));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(m_target.file("big.bin")) == served());
    EXPECT_NE(again.err.find("Big  服务器无法确认是同一文件,将重新下载\n"), std::string::npos) << again.err;
    for (const std::uint64_t start : rangeStarts(m_server, "/files/big.bin", before)) EXPECT_EQ(start, 0u);
    EXPECT_EQ(namesIn(m_target.path()), std::vector<std::string>{"big.bin"});
}

// Without aria2 on PATH (and no OVELIN_ARIA2C) the window still loads its catalogue, and the first
// download fails with its message and writes nothing.
TEST_F(FaultSuiteSmall, WithoutAria2TheDownloadFailsClearlyAndTheWindowStillWorks) {
    publish("");
    TempDir emptyPath;
    const Run r = run(download(m_target.path()), QString::fromStdString(emptyPath.path()));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Big 下载失败,请重试！"), std::string::npos) << r.err;
    EXPECT_EQ(namesIn(m_target.path()), std::vector<std::string>{});

    // The window's own load writes the catalogue copy afresh.
    const std::string copy = m_home.file("cache/ovelin-store/dir.dll");
    fs::remove(copy);
    QProcess window;
    start(window, {"--catalogue", QString::fromStdString(m_server.url("Soft.html"))},
          QString::fromStdString(emptyPath.path()));
    ASSERT_TRUE(waitWhileRunning(window, [&] { return readFile(copy).find("[Big]") != std::string::npos; }))
        << window.readAllStandardError().toStdString();
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
}

TEST_F(FaultSuite, AFullVolumeFailsWithTheSpaceWordingAndWritesNothingElsewhere) {
    TempDir place;
    SmallVolume volume(place);
    if (!volume.mounted()) GTEST_SKIP() << "no small volume can be mounted here";
    publish("");
    const Run r = run(download(volume.mountPoint() + "/OS Download"));
    EXPECT_EQ(r.exitCode, 1);
    // The volume is named, then the space wording.
    const std::size_t named = r.err.find(volume.mountPoint());
    EXPECT_NE(named, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("空间不足,下载失败,请清理出大于10GB的空间后重试！", named), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(volume.mountPoint() + "/OS Download/big.bin"));
    for (const std::string& name : namesIn(volume.mountPoint()))
        EXPECT_TRUE(name == "OS Download" || name == "lost+found") << name;
    EXPECT_EQ(namesIn(place.path()), (std::vector<std::string>{"mnt", "volume.img"}));
    EXPECT_EQ(namesIn(m_target.path()), std::vector<std::string>{});
    expectOnlyOwnFoldersInHome();
}

// SIGTERM ends a download with 143 and keeps aria2's partial (under its temporary name) and control
// file; the next run, the server still naming the same file, asks only for the rest.
TEST_F(FaultSuite, SigtermDuringADownloadKeepsThePartialForTheNextRun) {
    publish("?rate=2M&validators=1");
    const std::string partial = m_target.file("big.bin.part");
    QProcess process;
    start(process, download(m_target.path()));
    std::string err;
    ASSERT_TRUE(waitForReadouts(process, err, 2)) << err;
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 143) << err << process.readAllStandardError().toStdString();
    ASSERT_TRUE(fs::exists(partial + ".aria2"));

    EXPECT_FALSE(fs::exists(m_target.file("big.bin")));

    publish("?validators=1");
    const std::size_t before = m_server.requests().size();
    const Run again = run(download(m_target.path()));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(m_target.file("big.bin")) == served());
    EXPECT_EQ(namesIn(m_target.path()), std::vector<std::string>{"big.bin"});
    const std::vector<std::uint64_t> starts = rangeStarts(m_server, "/files/big.bin?validators=1", before);
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t n) { return n > 0; }))
        << "no ranged request continued the partial";
}

// SIGTERM while the window waits for its catalogue: it ends at once with code 0.
TEST_F(FaultSuiteSmall, SigtermDuringACatalogueLoadEndsTheWindowWithZero) {
    publish("");
    QProcess window;
    start(window, {"--catalogue", QString::fromStdString(m_server.url("Soft.html?delay_ms=60000"))});
    ASSERT_TRUE(waitWhileRunning(window, [&] {
        const std::vector<std::string> seen = m_server.requests();
        return std::any_of(seen.begin(), seen.end(), [](const std::string& line) {
            return line.find("/Soft.html?delay_ms") != std::string::npos;
        });
    })) << window.readAllStandardError().toStdString();
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(30000)) << "the window did not end while its catalogue was pending";
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
}

}  // namespace
