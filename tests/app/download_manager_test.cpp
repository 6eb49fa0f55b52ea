// The download queue as a download manager: requests added while one runs, pause and resume,
// unfinished jobs across restarts, the history, retry. Real aria2c, the real test server, real
// files; the window is a stand-in carrying the named controls.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/download_controller.h"
#include "download/download_history.h"
#include "download/unfinished_jobs.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/test_window.h"

namespace ovelin::app {
namespace {

// A lost connection or a 5xx is tried again after these waits, as after the program's own seconds.
const std::vector<std::chrono::milliseconds> kQuickRetries(3, std::chrono::milliseconds(10));

namespace fs = std::filesystem;
using download::JobOutcome;
using download::UnfinishedReason;

// Reads the whole file in binary mode into one string, so a downloaded file and the file the
// server serves can be compared byte for byte.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets a fresh temporary home, a test server serving three files of known sizes, and a
// controller that is only built on first use. Because the history and unfinished-jobs records are
// declared before the controller, they are destroyed after it.
class DownloadManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The aria2 binary is looked up through OVELIN_ARIA2C or PATH. If it cannot be found, the
        // fatal assertion stops SetUp and gtest skips the test body.
        const std::string aria2 =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        // The work folder where the program run by `download --resume` looks for it.
        fs::create_directories(m_workDir);
        // Copies aria2 into the work folder under the name the program looks for there. Both the
        // in-process controller and the program launched by the restart test then use a real
        // aria2.
        fs::copy_file(aria2, m_workDir + "/KwuAria2c.exe");
        m_downloadDir = m_home.file("Downloads");
    }

    // Puts the fixed Config and Type sections in front of the given entry sections and writes the
    // same text to two files. One is dir.dll in the work folder; the other is Soft.html in the
    // home, which the restart test passes with --catalogue. Every call overwrites both files,
    // which is how the restart test drops the Gone entry before resuming.
    void writeCatalogue(const std::string& entries) {
        const std::string text = "[Config]\nstate=1\n[Type]\n1=T\n" + entries;
        std::ofstream(m_workDir + "/dir.dll") << text;
        std::ofstream(m_home.file("Soft.html")) << text;
    }

    // The history goes under data/ovelin-store and the unfinished list goes into the work folder.
    // Later checks reopen exactly these paths to see what was persisted. Every test treats a false
    // result from open() as success.
    void openRecords() {
        m_history = std::make_unique<download::DownloadHistory>(
            m_fs, m_home.file("data") + "/ovelin-store/history.jsonl");
        m_unfinished = std::make_unique<download::UnfinishedJobs>(m_fs, m_workDir + "/unfinished.json");
        ASSERT_FALSE(m_history->open());
        ASSERT_FALSE(m_unfinished->open());
    }

    // Builds the controller lazily and opens the records first if the test has not done so. The
    // download folder is passed as a lambda, so it is read from m_downloadDir each time.
    // kQuickRetries replaces the program's own retry waits.
    DownloadController& controller() {
        if (!m_controller) {
            if (!m_history) openRecords();
            m_controller = std::make_unique<DownloadController>(
                m_window,
                DownloadSetup{m_workDir, [this] { return m_downloadDir; }, m_system, m_fs, m_volumes,
                              m_processes, m_ini, m_jobs, "xdg-open", m_history.get(), m_unfinished.get(),
                              kQuickRetries},
                m_boxes, std::make_shared<platform::CurlFileSizeProbe>());
        }
        // The returned reference stays valid until m_controller is reset, as the restart test does
        // to end the program while a job is paused.
        return *m_controller;
    }

    // Idle requires two things: the controller has stopped running, and no message box is still
    // pending. Only then does m_boxes.shown hold the final message of the run. Calling
    // controller() here creates the controller if it does not exist yet.
    void waitUntilIdle(int timeoutMs = 60000) {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, timeoutMs));
    }

    std::string target(const std::string& file) const { return m_downloadDir + "/" + file; }

    // Starts Big (12 MiB, throttled so that a pause comes well before its end) and waits until more than 4
    // MiB of it have arrived.
    void startBigAndWaitForMoreThan4MiB() {
        controller().StartSingleDownload("Big");
        // The threshold is 4608 KiB = 4,718,592 bytes of big.bin.part. That puts the partial
        // safely past the 4096 KiB lower bound that continuedSince requires of a resumed range.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_fs.fileSize(target("big.bin.part")).value_or(0) > 4608u * 1024; }, 30000));
    }

    // Since request `before`, aria2 asked for big.bin from past 4 MiB up to `kept`.
    bool continuedSince(std::size_t before, std::uint64_t kept) const {
        // Only requests after index `before` count, so the first, unranged download of big.bin
        // cannot pass for a continuation. A start counts when it lies between 4 MiB and the kept
        // size. For example, with kept = 5,000,000, a start at 4,800,000 counts, while starts at 0
        // or 6,000,000 do not.
        const std::vector<std::uint64_t> starts = m_server.rangeStarts(before, "/big.bin");
        return std::any_of(starts.begin(), starts.end(),
                           [&](std::uint64_t from) { return from >= 4096u * 1024 && from <= kept; });
    }

    // Turns each record of the controller's history into "name outcome", for example "A finished",
    // keeping the order in which records were written.
    std::vector<std::string> historyLines() const {
        std::vector<std::string> lines;
        for (const download::HistoryRecord& record : m_history->records()) {
            lines.push_back(record.entryName + " " + std::string(download::OutcomeName(record.outcome)));
        }
        return lines;
    }

    testing::TempDir m_home;
    // Depends on m_home being declared, and so initialised, before this member.
    std::string m_workDir = m_home.file("cache") + "/ovelin-store";
    std::string m_downloadDir;
    // Serves small.bin (300K), medium.bin (2M) and big.bin (12M). The URL query options used by
    // the tests shape how the server answers.
    testing::TestServer m_server{std::string(), {"small.bin:300K", "medium.bin:2M", "big.bin:12M"}};
    platform::FakeSystemInfo m_system = platform::FakeSystemInfo::windows10_64();
    platform::LinuxFileSystem m_fs;
    platform::LinuxVolumes m_volumes;
    testing::OwnChildrenTable m_processes;
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    // Records every message shown and counts the ones still pending; waitUntilIdle relies on that
    // count.
    testing::AnsweringMessageBox m_boxes;
    testing::TestWindow m_window;
    std::unique_ptr<download::DownloadHistory> m_history;
    std::unique_ptr<download::UnfinishedJobs> m_unfinished;
    std::unique_ptr<DownloadController> m_controller;
};

TEST_F(DownloadManagerTest, RequestsMadeWhileOneRunsWaitBehindItOnceEachAndInOrder) {
    // A is throttled to rate=500000, so it is still downloading while B, C and D are requested
    // behind it.
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("medium.bin?rate=500000") + "\nFile=a.bin\n[B]\nSoftUrl=" +
                   m_server.url("small.bin") + "\nFile=b.bin\n[C]\nSoftUrl=" + m_server.url("small.bin") +
                   "\nFile=c.bin\n[D]\nSoftUrl=" + m_server.url("medium.bin") + "\nFile=d.bin\n");
    QSignalSpy changes(&controller(), &DownloadController::downloadQueueChanged);
    controller().StartSingleDownload("A");
    // Waits until aria2 is actually running A before the other requests are added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().ownAria2().running(); }, 30000));
    download::DownloadQueue& queue = controller().queue();
    EXPECT_EQ(queue.positionText(), "第 1 个,共 1 个");

    // Only signals emitted from here on are counted toward the additions and the removal.
    const std::size_t before = static_cast<std::size_t>(changes.count());
    controller().StartSingleDownload("B");
    m_window.findChild<QTabWidget*>("选择夹1")->setCurrentIndex(0);  // the user browses meanwhile
    controller().StartSingleDownload("A");                           // running: not added again
    queue.StartBatchDownload({"B", "C", "D"});  // B waits already: only C and D are added
    // C and D were added after B, and B appears only once.
    EXPECT_EQ(queue.waitingEntries(), (std::vector<std::string>{"B", "C", "D"}));
    // The position now counts the running A plus three waiting jobs: 1 of 4.
    EXPECT_EQ(queue.positionText(), "第 1 个,共 4 个");
    EXPECT_TRUE(queue.removeWaiting("C"));
    EXPECT_FALSE(queue.removeWaiting("A"));  // the current job is not a waiting one
    EXPECT_EQ(queue.waitingEntries(), (std::vector<std::string>{"B", "D"}));
    using State = download::DownloadQueue::JobState;
    EXPECT_EQ(queue.jobState("A"), State::Running);
    EXPECT_EQ(queue.jobState("D"), State::Queued);
    EXPECT_EQ(queue.jobState("C"), std::nullopt);  // taken out of the queue
    // Three active jobs: A running, with B and D waiting.
    EXPECT_EQ(queue.activeCount(), 3u);
    EXPECT_GE(static_cast<std::size_t>(changes.count()), before + 3);  // two additions and a removal

    // C was removed, so it is never downloaded. A whole run of several jobs ends with a single
    // completion message and no per-job ones.
    waitUntilIdle();
    EXPECT_EQ(historyLines(), (std::vector<std::string>{"A finished", "B finished", "D finished"}));
    EXPECT_TRUE(readAll(target("a.bin")) == readAll(m_server.root() + "/medium.bin"));
    EXPECT_TRUE(readAll(target("b.bin")) == readAll(m_server.root() + "/small.bin"));
    EXPECT_TRUE(readAll(target("d.bin")) == readAll(m_server.root() + "/medium.bin"));
    EXPECT_FALSE(fs::exists(target("c.bin")));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"下载完成！"});
    // Once the queue is empty, the position text is blank and no entry has a state.
    EXPECT_EQ(queue.positionText(), "");
    EXPECT_TRUE(queue.waitingEntries().empty());
    EXPECT_EQ(queue.jobState("A"), std::nullopt);
    EXPECT_EQ(queue.activeCount(), 0u);
}

TEST_F(DownloadManagerTest, PauseKeepsThePartialAndResumeContinuesItWithARangeRequest) {
    // Big is throttled to rate=2500000, so the 12 MiB take several seconds and the pause lands
    // mid-download.
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?rate=2500000&validators=1") +
                   "\nFile=big.bin\n");
    startBigAndWaitForMoreThan4MiB();
    ASSERT_TRUE(controller().queue().canPause());
    ASSERT_TRUE(controller().PauseDownload());
    EXPECT_TRUE(controller().queue().isPaused());
    // Waits for aria2 to exit, so the partial file has stopped growing before its size is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().ownAria2().running(); }, 30000));
    // Paused, not ended: the request stays, nothing else runs, the job is remembered.
    EXPECT_TRUE(controller().isRunning());
    EXPECT_TRUE(controller().queue().isPaused());
    EXPECT_FALSE(controller().queue().canPause());
    EXPECT_TRUE(m_boxes.shown.empty());
    ASSERT_EQ(m_unfinished->jobs().size(), 1u);
    EXPECT_EQ(m_unfinished->jobs()[0].reason, UnfinishedReason::Paused);
    // aria2's control file beside the partial must survive the pause, since it is what lets the
    // partial be continued.
    ASSERT_TRUE(fs::exists(target("big.bin.part.aria2")));
    const std::uint64_t kept = fs::file_size(target("big.bin.part"));

    // Remembers the request count, so continuedSince only examines requests made by the resume.
    const std::size_t before = m_server.requests().size();
    controller().ResumeDownload();
    EXPECT_FALSE(controller().queue().isPaused());
    waitUntilIdle();
    // A single finished job gets a message carrying its entry name, unlike the batch message in
    // the first test.
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Big 下载完成！"});
    EXPECT_TRUE(readAll(target("big.bin")) == readAll(m_server.root() + "/big.bin"));
    EXPECT_TRUE(continuedSince(before, kept)) << "no ranged request continued the partial";
    EXPECT_TRUE(m_unfinished->jobs().empty());
    EXPECT_EQ(historyLines(), std::vector<std::string>{"Big finished"});
}

// While the size is being learned there is nothing of aria2's to keep: pause is not offered then,
// and the request goes on.
TEST_F(DownloadManagerTest, PauseIsOfferedOnlyWhileAria2Downloads) {
    // delay_ms=300 slows the server's answer, which keeps the controller in the size-learning
    // phase before aria2 starts.
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("small.bin?delay_ms=300") + "\nFile=a.bin\n");
    EXPECT_FALSE(controller().queue().canPause());
    controller().StartSingleDownload("A");
    // The controller counts as running at once, even though aria2 has not started yet.
    ASSERT_TRUE(controller().isRunning());
    EXPECT_FALSE(controller().ownAria2().running());
    EXPECT_FALSE(controller().queue().canPause());
    // Pause is refused in this phase and the request carries on untouched.
    EXPECT_FALSE(controller().PauseDownload());
    EXPECT_FALSE(controller().queue().isPaused());
    waitUntilIdle();
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"A 下载完成！"});
    EXPECT_FALSE(controller().queue().canPause());
}

TEST_F(DownloadManagerTest, APausedJobSurvivesARestartAndDownloadResumeFinishesIt) {
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?rate=2500000&validators=1") +
                   "\nFile=big.bin\n[Gone]\nSoftUrl=" + m_server.url("small.bin") + "\nFile=gone.bin\n");
    // An earlier job whose entry has left the catalogue since.
    openRecords();
    // Putting Gone in before Big starts makes it the first unfinished job, so Big becomes index 1.
    m_unfinished->put({"Gone", m_server.url("small.bin"), target("gone.bin"), target("gone.bin.part"), "",
                       UnfinishedReason::Interrupted, m_downloadDir});
    startBigAndWaitForMoreThan4MiB();
    ASSERT_TRUE(controller().PauseDownload());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().ownAria2().running(); }, 30000));
    const std::uint64_t kept = fs::file_size(target("big.bin.part"));
    // Destroying the controller while the job is paused must leave the unfinished record and the
    // partial on disk.
    m_controller.reset();  // the program ends with the job paused

    // The next start sees it.
    download::UnfinishedJobs again(m_fs, m_workDir + "/unfinished.json");
    ASSERT_FALSE(again.open());
    ASSERT_EQ(again.jobs().size(), 2u);
    EXPECT_EQ(again.jobs()[1].entryName, "Big");
    EXPECT_EQ(again.jobs()[1].reason, UnfinishedReason::Paused);
    // The stored folder ends with a slash, while m_downloadDir itself does not.
    EXPECT_EQ(again.jobs()[1].folder, m_downloadDir + "/");

    // `download --resume` continues it in its folder, through the program itself; the entry gone
    // from the catalogue fails with its own message and the other one still finishes.
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?validators=1") + "\nFile=big.bin\n");
    const std::size_t before = m_server.requests().size();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CACHE_HOME and XDG_DATA_HOME point into the temp home, so the launched program finds the
    // same work folder, unfinished list and history. XDG_DOWNLOAD_DIR points elsewhere on purpose:
    // a file ending up in m_downloadDir proves the job's stored folder is used.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
    env.insert("XDG_DATA_HOME", QString::fromStdString(m_home.file("data")));
    env.insert("XDG_DOWNLOAD_DIR", QString::fromStdString(m_home.file("elsewhere")));
    env.insert("HOME", QString::fromStdString(m_home.path()));
    process.setProcessEnvironment(env);
    process.start(OVELIN_EXECUTABLE,
                  {"download", "--resume", "--catalogue", QString::fromStdString(m_home.file("Soft.html"))});
    // The launched program gets up to 120 s to resume both jobs.
    ASSERT_TRUE(process.waitForFinished(120000));
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // One failed job out of two makes the exit code 1.
    EXPECT_EQ(process.exitCode(), 1) << err;  // one job failed
    EXPECT_NE(err.find("Gone 下载失败,软件列表中已没有这个软件或它的下载地址！"), std::string::npos) << err;
    EXPECT_EQ(out, "") << out;  // a batch with a failure closes without "下载完成！"
    EXPECT_TRUE(readAll(target("big.bin")) == readAll(m_server.root() + "/big.bin"));
    EXPECT_TRUE(continuedSince(before, kept)) << "no ranged request continued the partial";

    // Both jobs leave the unfinished list, the failed one included.
    download::UnfinishedJobs after(m_fs, m_workDir + "/unfinished.json");
    ASSERT_FALSE(after.open());
    EXPECT_TRUE(after.jobs().empty());
    download::DownloadHistory history(m_fs, m_home.file("data") + "/ovelin-store/history.jsonl");
    ASSERT_FALSE(history.open());
    // Pausing wrote no history record, so only the two outcomes of the resumed run are present, in
    // resume order.
    ASSERT_EQ(history.records().size(), 2u);
    EXPECT_EQ(history.records()[0].entryName, "Gone");
    EXPECT_EQ(history.records()[0].outcome, JobOutcome::Failed);
    EXPECT_EQ(history.records()[1].entryName, "Big");
    EXPECT_EQ(history.records()[1].outcome, JobOutcome::Finished);
}

TEST_F(DownloadManagerTest, TheHistoryRecordsEveryOutcomeWithItsCauseAndSurvivesARestart) {
    // B points at missing.bin, a file the server does not have.
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("small.bin") +
                   "\nFile=a.bin\n[B]\nSoftUrl=" + m_server.url("missing.bin") +
                   "\nFile=b.bin\n[Big]\nSoftUrl=" + m_server.url("big.bin?rate=2500000&validators=1") +
                   "\nFile=big.bin\n");
    controller().queue().StartBatchDownload({"A", "B"});
    waitUntilIdle();
    startBigAndWaitForMoreThan4MiB();
    // Cancelling Big midway gives the third outcome.
    controller().CancelDownload();
    waitUntilIdle();
    EXPECT_TRUE(controller().queue().isDownloaded("A"));
    EXPECT_FALSE(controller().queue().isDownloaded("B"));
    EXPECT_FALSE(controller().queue().isDownloaded("Big"));
    // The cancelled job keeps its partial and is remembered as cancelled.
    ASSERT_EQ(m_unfinished->jobs().size(), 1u);
    EXPECT_EQ(m_unfinished->jobs()[0].reason, UnfinishedReason::Cancelled);

    // Reopening from the same path checks what was written to disk, not what the controller holds
    // in memory.
    download::DownloadHistory reopened(m_fs, m_history->path());
    ASSERT_FALSE(reopened.open());
    const std::vector<download::HistoryRecord>& records = reopened.records();
    ASSERT_EQ(records.size(), 3u);
    // B has no size because its request failed. Big records the full 12 MiB (12,582,912 bytes)
    // even though it was cancelled.
    const struct {
        std::string entry;
        JobOutcome outcome;
        std::string file;
        std::optional<std::uint64_t> size;
        std::string causeStart;
    } expected[] = {
        {"A", JobOutcome::Finished, target("a.bin"), 300u * 1024, ""},
        {"B", JobOutcome::Failed, target("b.bin"), std::nullopt, "B 下载失败,请重试！"},
        {"Big", JobOutcome::Cancelled, target("big.bin"), 12u * 1024 * 1024, "已取消下载"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].entry);
        EXPECT_EQ(records[i].entryName, expected[i].entry);
        EXPECT_EQ(records[i].outcome, expected[i].outcome);
        EXPECT_EQ(records[i].filePath, expected[i].file);
        EXPECT_EQ(records[i].size, expected[i].size);
        EXPECT_EQ(records[i].checksum, download::ChecksumResult::NotChecked);
        EXPECT_TRUE(records[i].cause.starts_with(expected[i].causeStart)) << records[i].cause;
        // Every record's time has a fixed length of 20 characters.
        EXPECT_EQ(records[i].time.size(), 20u) << records[i].time;
    }
    // The failure cause includes the server's status code.
    EXPECT_NE(records[1].cause.find("404"), std::string::npos) << records[1].cause;
    EXPECT_EQ(records[0].address, m_server.url("small.bin"));

    // A file that is gone (or changed) is not downloaded any more.
    fs::resize_file(target("a.bin"), 10);
    EXPECT_FALSE(controller().queue().isDownloaded("A"));
}

// "重试" is offered with the failure message (the window learns the entry from downloadJobFailed
// just before it shows): the retry is asked for while the message is open, or after the request
// has ended.
TEST_F(DownloadManagerTest, RetryAfterAServerErrorRunsTheSameJobAgain) {
    const std::string marker = m_server.root() + "/down.flag";
    // fail_while makes the server answer 503 for as long as down.flag exists in its root.
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("medium.bin?fail_while=down.flag") +
                   "\nFile=a.bin\n[B]\nSoftUrl=" + m_server.url("small.bin?fail_while=down.flag") +
                   "\nFile=b.bin\n");
    QSignalSpy failed(&controller(), &DownloadController::downloadJobFailed);
    // First pass: A is retried from inside the failure signal, while its message is still open.
    // Second pass: B is retried only after the controller has gone idle.
    for (const bool whileTheMessageIsOpen : {true, false}) {
        SCOPED_TRACE(whileTheMessageIsOpen ? "while the message is open" : "after the request ended");
        const std::string entry = whileTheMessageIsOpen ? "A" : "B";
        std::ofstream(marker) << "503 while this exists";
        m_boxes.shown.clear();
        failed.clear();
        // In the second pass this stays an empty connection; disconnecting it does nothing.
        QMetaObject::Connection retry;
        if (whileTheMessageIsOpen) {
            retry = QObject::connect(&controller(), &DownloadController::downloadJobFailed,
                                     [&](const std::string& name, const std::string&) {
                                         // Removing the marker before Retry lets the repeated
                                         // attempt succeed.
                                         fs::remove(marker);
                                         controller().Retry(name);
                                     });
        }
        controller().StartSingleDownload(entry);
        waitUntilIdle();
        QObject::disconnect(retry);
        // Exactly one failure per pass, because the retry succeeds once the marker is gone.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed[0][0].value<std::string>(), entry);
        ASSERT_FALSE(m_boxes.shown.empty());
        EXPECT_TRUE(m_boxes.shown[0].starts_with(entry + " 下载失败,请重试！")) << m_boxes.shown[0];
        EXPECT_NE(m_boxes.shown[0].find("503"), std::string::npos) << m_boxes.shown[0];
        if (!whileTheMessageIsOpen) {
            // Without a retry, only the failure message has been shown, and the job stays in the
            // Failed state until Retry.
            ASSERT_EQ(m_boxes.shown.size(), 1u);
            EXPECT_EQ(controller().queue().jobState(entry), download::DownloadQueue::JobState::Failed);
            fs::remove(marker);
            controller().Retry(entry);
            waitUntilIdle();
        }
        // The failure message comes first, then the completion message of the same job.
        ASSERT_EQ(m_boxes.shown.size(), 2u);
        EXPECT_EQ(m_boxes.shown[1], entry + " 下载完成！");
        EXPECT_EQ(controller().queue().jobState(entry), std::nullopt);  // finished at last
    }
    EXPECT_TRUE(readAll(target("a.bin")) == readAll(m_server.root() + "/medium.bin"));
    EXPECT_TRUE(readAll(target("b.bin")) == readAll(m_server.root() + "/small.bin"));
    // Each entry's failure and its later success are both kept, in the order they happened.
    EXPECT_EQ(historyLines(), (std::vector<std::string>{"A failed", "A finished", "B failed", "B finished"}));
}

}  // namespace
}  // namespace ovelin::app
