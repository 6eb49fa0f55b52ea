// How a download ends, with the real aria2c, the local test server and the queue's Qt parts (the
// runner, the checksum check, the size check, the retry waits, a few milliseconds long here): a
// stop asked for keeps what is on disk however aria2 ends; a lost connection or a 5xx keeps the
// partial and is tried again, continuing it with a Range request the server sees; a server that
// names no release of its file is continued only when the catalogue's checksum will tell.
//
// Linux only: SIGSTOP and the test server are Linux parts (the Windows stopper and its stop limit
// are covered by rpc_aria2_stopper_test and the program's Wine stage).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/xattr.h>

#include <QCryptographicHash>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "download/aria2_command.h"
#include "download/download_queue.h"
#include "download/unfinished_jobs.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/file_system.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/qt_checksum_verifier.h"
#include "runtime/qt_retry_timer.h"
#include "runtime/qt_size_query.h"
#include "runtime/work_dir.h"
#include "tests/support/recording_launcher.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::runtime {
namespace {

namespace fs = std::filesystem;
using Phase = download::DownloadQueue::Phase;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr int kLimitMs = 120000;

std::string readAll(const std::string& path) {
    return platform::ReadWholeFile(path).value_or("");
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The window: messages stay open until the test closes them; notices are kept.
class Page : public testing::RecordingReporter {
  public:
    explicit Page(std::vector<std::string>& log) : RecordingReporter(log) {}
    void jobNotice(const std::string& text) override {
        notices.push_back(text);
        if (onNotice) onNotice(text);
    }
    std::vector<std::string> notices;
    std::function<void(const std::string&)> onNotice;
};

// aria2's runner as the queue sees it, watched: what the folder held the moment each run ended
// (before the queue acted on it), and an action once a run has started.
class WatchedRunner : public download::JobRunner {
  public:
    WatchedRunner(JobRunner& inner, std::string folder) : m_inner(inner), m_folder(std::move(folder)) {}
    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, ChunkSink sink, FinishedHandler finished) override {
        ++starts;
        m_inner.start(executable, arguments, workingDirectory, std::move(sink),
                      [this, finished = std::move(finished)](const download::JobResult& result) {
                          atEnd = namesIn(m_folder);
                          lastEnding = result.ending;
                          finished(result);
                      });
        // Once: the next run starts undisturbed.
        std::function<void()> started = std::move(onStart);
        onStart = {};
        if (started) started();
    }
    void stop() override { m_inner.stop(); }

    int starts = 0;
    std::vector<std::string> atEnd;
    download::JobResult::Ending lastEnding = download::JobResult::Ending::NotStarted;
    std::function<void()> onStart;  // once, right after the next start

  private:
    JobRunner& m_inner;
    std::string m_folder;
};

class DownloadEndingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string aria2 = FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        fs::copy_file(aria2, m_work.file(std::string(download::kAria2FileName)));
        m_folder = m_work.file("OS Download");
        fs::create_directory(m_folder);
        m_unfinished.open();
    }

    // The queue, made on first use so that a test may choose aria2's stop limit first.
    download::DownloadQueue& queue() {
        if (!m_queue) {
            m_aria2 = std::make_unique<Aria2ProcessRunner>(nullptr, QStringLiteral("stdbuf"), m_stopLimitMs);
            m_runner = std::make_unique<WatchedRunner>(*m_aria2, m_folder);
            download::DownloadEnvironment environment{m_work.file("dir.dll"),
                                                      m_work.file(std::string(download::kAria2FileName)),
                                                      [this] { return m_folder; },
                                                      m_system,
                                                      m_fs,
                                                      m_volumes,
                                                      m_launcher,
                                                      m_ini,
                                                      m_jobs,
                                                      m_work.path(),  // the targets' locks
                                                      &m_timer,
                                                      {kWait, kWait, kWait}};
            m_queue = std::make_unique<download::DownloadQueue>(
                std::move(environment), *m_runner, m_verifier, m_page, m_monitor, &m_sizeQuery,
                download::DownloadMemory{nullptr, &m_unfinished});
        }
        return *m_queue;
    }

    // One entry "Img" for image.bin with `query`, with the file's SHA-256 when `checksum`.
    void writeCatalogue(const std::string& query, bool checksum = false) {
        std::ofstream out(m_work.file("dir.dll"));
        out << "[Img]\nSoftUrl=" << m_server.url("image.bin?" + query) << "\nFile=img.iso\n";
        if (checksum) {
            out << "SHA256="
                << QCryptographicHash::hash(QByteArray::fromStdString(served()), QCryptographicHash::Sha256)
                       .toHex()
                       .toStdString()
                << "\n";
        }
    }

    std::string served() const { return readAll(m_server.root() + "/image.bin"); }
    std::string target() const { return m_folder + "/img.iso"; }
    std::string partial() const { return target() + ".part"; }
    std::string marker(const char* name) const { return m_server.root() + "/" + name; }
    void put(const std::string& path) { std::ofstream(path) << "x"; }

    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kLimitMs); }
    // More than aria2 continues (4 MiB) has been written.
    bool waitForPartial() {
        return waitFor([this] {
                   return m_fs.fileSize(partial()).value_or(0) > 5 * kMiB || !queue().isRunning() ||
                          queue().phase() == Phase::Message;
               }) &&
               queue().phase() == Phase::Aria2;
    }
    bool waitUntilIdle() {
        return waitFor([this] { return !queue().isRunning(); });
    }
    // The request's failure message is open (the last job's failure ends the request).
    bool waitForFailure() {
        return waitFor([this] { return queue().phase() == Phase::Message; });
    }
    bool unfinishedListed() const {
        const auto& jobs = m_unfinished.jobs();
        return std::any_of(jobs.begin(), jobs.end(),
                           [this](const download::UnfinishedJob& job) { return job.targetPath == target(); });
    }
    // A GET of the image that began at or beyond 4 MiB, from request `from` of the server's log on.
    bool continuedByRange(std::size_t from) const {
        const std::vector<std::uint64_t> starts = m_server.rangeStarts(from, "/image.bin");
        return std::any_of(starts.begin(), starts.end(),
                           [](std::uint64_t start) { return start >= 4 * kMiB; });
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> shown;
        for (const std::string& line : m_log)
            if (line.starts_with("message[")) shown.push_back(line.substr(line.find("] ") + 2));
        return shown;
    }

    static constexpr std::chrono::milliseconds kWait{20};

    testing::TempDir m_work;
    std::string m_folder;
    testing::TestServer m_server{std::string(), {"image.bin:8M"}};
    std::vector<std::string> m_log;
    platform::FakeSystemInfo m_system = platform::FakeSystemInfo::windows10_64();
    platform::LinuxFileSystem m_fs;
    platform::LinuxVolumes m_volumes;
    testing::RecordingLauncher m_launcher{m_log};
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    download::UnfinishedJobs m_unfinished{m_fs, m_work.file("unfinished.json")};
    Page m_page{m_log};
    download::ProgressMonitor m_monitor;
    QtChecksumVerifier m_verifier;
    QtSizeQuery m_sizeQuery{std::make_shared<platform::CurlFileSizeProbe>()};
    QtRetryTimer m_timer;
    int m_stopLimitMs = Aria2ProcessRunner::kStopWaitMs;
    std::unique_ptr<Aria2ProcessRunner> m_aria2;
    std::unique_ptr<WatchedRunner> m_runner;
    std::unique_ptr<download::DownloadQueue> m_queue;
};

// --- A stop that was asked for --------------------------------------------------------------------

// 暂停 at several moments after aria2's start (a double click on 继续/暂停 among them): however
// aria2 ends (killed by the request before it could take it, or stopped as asked), the job pauses
// and the queue deletes nothing of what aria2 left; 继续 then downloads the served file.
TEST_F(DownloadEndingsTest, APauseAtAnyMomentAfterTheStartKeepsWhatIsOnDisk) {
    writeCatalogue("validators=1&rate=8M");
    for (const int afterMs : {0, 10, 50, 100, 200}) {
        SCOPED_TRACE("paused " + std::to_string(afterMs) + " ms after aria2's start");
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
        m_log.clear();
        bool asked = false;
        queue();
        m_runner->onStart = [&] { QTimer::singleShot(afterMs, [&] { asked = queue().Pause(); }); };
        queue().StartSingleDownload("Img");
        ASSERT_TRUE(
            waitFor([&] { return queue().phase() == Phase::Paused || queue().phase() == Phase::Message; }));
        EXPECT_TRUE(asked);
        ASSERT_EQ(queue().phase(), Phase::Paused) << ::testing::PrintToString(messages());
        EXPECT_EQ(messages(), std::vector<std::string>{});
        // Only the program's own record goes when aria2 wrote nothing beside it.
        const std::vector<std::string> left = m_runner->atEnd;
        const bool wrote = std::any_of(left.begin(), left.end(),
                                       [](const std::string& name) { return !name.ends_with(".source"); });
        EXPECT_EQ(namesIn(m_folder), wrote ? left : std::vector<std::string>{})
            << "the queue deleted what aria2 left";
        EXPECT_EQ(unfinishedListed(), fs::exists(partial() + ".aria2"));

        queue().Resume();
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_EQ(messages(), std::vector<std::string>{"Img 下载完成！"});
        m_page.closeMessage();
        EXPECT_TRUE(readAll(target()) == served());
    }
}

// aria2 that does not take the stop request (stopped here with SIGSTOP) is killed once the stop
// limit has passed: the job pauses all the same, its partial and control file kept, and 继续
// continues it.
TEST_F(DownloadEndingsTest, AnAria2KilledPastTheStopLimitPausesTheJobAndKeepsItsPartial) {
    m_stopLimitMs = 300;
    writeCatalogue("validators=1&rate=1M");
    queue().StartSingleDownload("Img");
    ASSERT_TRUE(waitForPartial());
    ASSERT_NE(m_aria2->processId(), 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(m_aria2->processId()), SIGSTOP), 0);
    ASSERT_TRUE(queue().Pause());
    ASSERT_TRUE(waitFor([this] { return queue().phase() != Phase::Pausing; }));
    EXPECT_EQ(m_runner->lastEnding, download::JobResult::Ending::Crashed) << "aria2 was not killed";
    ASSERT_EQ(queue().phase(), Phase::Paused) << ::testing::PrintToString(messages());
    EXPECT_EQ(namesIn(m_folder),
              (std::vector<std::string>{"img.iso.part", "img.iso.part.aria2", "img.iso.part.aria2.source"}));
    EXPECT_TRUE(unfinishedListed());

    queue().Resume();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(messages(), std::vector<std::string>{"Img 下载完成！"});
    EXPECT_TRUE(readAll(target()) == served());
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"img.iso"});
}

// --- A transport failure -------------------------------------------------------------------------

// The connection is lost part-way and stays lost through every wait: the job is tried again three
// times, each said on the page, then fails keeping the partial, its control file, its record and
// the unfinished job. "重试" once the server is back continues the partial with a Range request.
TEST_F(DownloadEndingsTest, ALostConnectionIsTriedAgainThenFailsKeepingThePartialAndRetryContinuesIt) {
    writeCatalogue("validators=1&rate=1M&cut_while=cut.flag");
    queue().StartSingleDownload("Img");
    ASSERT_TRUE(waitForPartial());
    put(marker("cut.flag"));
    ASSERT_TRUE(waitForFailure());
    EXPECT_EQ(m_page.notices, (std::vector<std::string>{"连接中断,1 秒后重试(第 1 次,共 3 次)",
                                                        "连接中断,1 秒后重试(第 2 次,共 3 次)",
                                                        "连接中断,1 秒后重试(第 3 次,共 3 次)"}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("Img 下载失败,请重试！")) << messages()[0];
    EXPECT_EQ(namesIn(m_folder),
              (std::vector<std::string>{"img.iso.part", "img.iso.part.aria2", "img.iso.part.aria2.source"}));
    EXPECT_TRUE(unfinishedListed());

    fs::remove(marker("cut.flag"));
    const std::size_t before = m_server.requests().size();
    queue().Retry("Img");
    m_page.closeMessage();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(messages().back(), "Img 下载完成！");
    EXPECT_TRUE(readAll(target()) == served());
    EXPECT_TRUE(continuedByRange(before)) << "the partial was not continued";
    EXPECT_FALSE(unfinishedListed());
}

// The server is back during the waits (after the second notice): the job goes on by itself and
// continues its partial, and no failure is shown.
TEST_F(DownloadEndingsTest, AServerBackDuringTheWaitsIsContinuedWithoutAFailure) {
    writeCatalogue("validators=1&rate=1M&cut_while=cut.flag");
    queue().StartSingleDownload("Img");
    ASSERT_TRUE(waitForPartial());
    // What the server sees once it is back (aria2's own quick retries of the cut connection ask for
    // the rest before that).
    std::size_t before = 0;
    m_page.onNotice = [&](const std::string& text) {
        if (text.find("第 2 次") == std::string::npos) return;
        fs::remove(marker("cut.flag"));
        before = m_server.requests().size();
    };
    put(marker("cut.flag"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(messages(), std::vector<std::string>{"Img 下载完成！"});
    EXPECT_EQ(m_page.notices.size(), 2u);
    EXPECT_TRUE(readAll(target()) == served());
    EXPECT_TRUE(continuedByRange(before)) << "the partial was not continued";
    // The published file says where it came from (on a file system that keeps such marks).
    char origin[1024] = {};
    const ssize_t size = ::getxattr(target().c_str(), "user.xdg.origin.url", origin, sizeof origin);
    if (size >= 0 || errno != ENOTSUP) {
        EXPECT_EQ(std::string(origin, size > 0 ? static_cast<std::size_t>(size) : 0u),
                  m_server.url("image.bin?validators=1&rate=1M&cut_while=cut.flag"));
    }
}

// A resume whose size check gets a 503 (and so would aria2) touches nothing: after the waits the
// job fails with the partial byte for byte as it was; once the server answers, "重试" continues it.
TEST_F(DownloadEndingsTest, A503DuringAResumeKeepsThePartial) {
    writeCatalogue("validators=1&rate=1M&fail_while=down.flag");
    queue().StartSingleDownload("Img");
    ASSERT_TRUE(waitForPartial());
    queue().Cancel();
    ASSERT_TRUE(waitUntilIdle());
    m_page.closeMessage();
    const std::string kept = readAll(partial());
    ASSERT_GT(kept.size(), 4 * kMiB);

    put(marker("down.flag"));
    m_log.clear();
    const int starts = m_runner->starts;
    queue().StartSingleDownload("Img");
    ASSERT_TRUE(waitForFailure());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].starts_with("Img 下载失败,请重试！")) << messages()[0];
    EXPECT_TRUE(messages()[0].ends_with("原因: 服务器没有回答,已下载的部分已保留,请稍后重试"))
        << messages()[0];
    EXPECT_EQ(m_runner->starts, starts) << "aria2 ran without an answer about the file";
    EXPECT_TRUE(readAll(partial()) == kept);
    EXPECT_TRUE(fs::exists(partial() + ".aria2"));
    EXPECT_TRUE(fs::exists(partial() + ".aria2.source"));
    EXPECT_TRUE(unfinishedListed());

    fs::remove(marker("down.flag"));
    const std::size_t before = m_server.requests().size();
    queue().Retry("Img");
    m_page.closeMessage();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(messages().back(), "Img 下载完成！");
    EXPECT_TRUE(readAll(target()) == served());
    EXPECT_TRUE(continuedByRange(before));
}

// --- A server that names no release of its file --------------------------------------------------

// Pause then 继续, and a lost connection then "重试", against a server that sends neither ETag nor
// Last-Modified: with the catalogue's checksum the partial is continued (the result is checked);
// without one the page says why the download starts over, and it does, from the first byte.
TEST_F(DownloadEndingsTest, WithoutValidatorsOnlyACatalogueChecksumLetsThePartialBeContinued) {
    const std::string unconfirmable = "服务器无法确认是同一文件,将重新下载";
    for (const bool checksum : {true, false}) {
        for (const bool byRetry : {false, true}) {
            SCOPED_TRACE(std::string(checksum ? "with" : "without") + " a checksum, " +
                         (byRetry ? "重试 after a lost connection" : "暂停 then 继续"));
            for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
            m_log.clear();
            m_page.notices.clear();
            writeCatalogue("rate=1M&cut_while=cut.flag", checksum);
            queue().StartSingleDownload("Img");
            ASSERT_TRUE(waitForPartial());
            // What the server sees from the user's 继续 or 重试 on (aria2's own quick retries of
            // the cut connection ask for the rest before that).
            std::size_t before = m_server.requests().size();
            if (byRetry) {
                put(marker("cut.flag"));
                ASSERT_TRUE(waitForFailure());
                fs::remove(marker("cut.flag"));
                before = m_server.requests().size();
            } else {
                ASSERT_TRUE(queue().Pause());
                ASSERT_TRUE(waitFor([this] { return queue().phase() == Phase::Paused; }));
            }
            if (byRetry) {
                queue().Retry("Img");
                m_page.closeMessage();
            } else {
                queue().Resume();
            }
            ASSERT_TRUE(waitUntilIdle());
            EXPECT_EQ(messages().back(), "Img 下载完成！");
            m_page.closeMessage();
            EXPECT_TRUE(readAll(target()) == served());
            // Told before the download started over (a lost connection's own retries may begin
            // afresh already), and only then.
            const bool told = std::find(m_page.notices.begin(), m_page.notices.end(), unconfirmable) !=
                              m_page.notices.end();
            if (checksum) {
                EXPECT_TRUE(continuedByRange(before)) << "the partial was not continued";
                EXPECT_FALSE(told);
            } else {
                EXPECT_FALSE(continuedByRange(before)) << "a partial nothing vouches for was continued";
                EXPECT_TRUE(told);
            }
        }
    }
}

}  // namespace
}  // namespace ovelin::runtime
