/*
 * Drives DownloadController end to end against a real aria2c copy and the local TestServer,
 * checking what the window shows, which message boxes appear and what lands in the download
 * folder. The fixture copies aria2c into a temporary work folder and writes the catalogue as
 * dir.dll beside it. It builds the controller only on first use, so a test can write the catalogue
 * or change the folder first. Each test starts a single or batch download, waits until the
 * controller is idle and no box's continuation is pending, then compares files byte for byte with
 * the served ones. The cancel and destroy tests read the server's range requests to tell a
 * continued partial from a fresh start.
 */
#include "app/download_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shutdown_controller.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_volumes.h"
#include "platform/process_control.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/test_window.h"
#include "ui/notice_bar.h"

namespace ovelin::app {
namespace {

// A lost connection or a 5xx is tried again after these waits, as after the program's own seconds.
const std::vector<std::chrono::milliseconds> kQuickRetries(3, std::chrono::milliseconds(10));

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, so
// comparing two missing files would pass.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DownloadControllerTest : public ::testing::Test {
  protected:
    // A fatal assertion here stops the test before its body, so no test runs without an aria2c to
    // copy.
    void SetUp() override {
        const std::string aria2 =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        fs::copy_file(aria2, m_work.file("KwuAria2c.exe"));
        // Only the path is chosen here; the folder itself is not created in SetUp.
        m_downloadDir = m_folders.file("OS Download");  // a blank in the folder
    }

    // Truncates dir.dll each time, so every call replaces all entries written before.
    void writeCatalogue(const std::string& text) { std::ofstream(m_work.file("dir.dll")) << text; }

    // Built once per test. The folder is passed as a lambda, so later changes to m_downloadDir are
    // still seen, while the boxes, probe and window are bound at this first call.
    DownloadController& controller() {
        if (!m_controller) {
            DownloadSetup setup{m_work.path(), [this] { return m_downloadDir; },
                                m_system,      m_fs,
                                m_volumes,     m_processes,
                                m_ini,         m_jobs};
            // Three 10 ms waits instead of the program's own seconds keep the retry tests short.
            setup.retryWaits = kQuickRetries;
            m_controller = std::make_unique<DownloadController>(m_window, std::move(setup), m_boxes, m_probe);
        }
        return *m_controller;
    }

    // qWaitFor keeps processing events while it polls. A failed ASSERT inside this void helper
    // returns only from the helper, and the test goes on to its own checks.
    void waitUntilIdle(int timeoutMs = 60000) {
        // Idle once the last message's continuation has run too.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !controller().isRunning() && m_boxes.pending == 0; }, timeoutMs));
    }

    // The timer is looked up by object name; if it is missing, that counts as not running.
    bool timerRunning() {
        const auto* timer = m_window.findChild<QTimer*>(QStringLiteral("时钟1"));
        return timer != nullptr && timer->isActive();
    }

    std::string target(const std::string& file) const { return m_downloadDir + "/" + file; }

    // Since request `before`, aria2 asked for big.bin's bytes from past 4 MiB up to `kept`: a
    // partial of that size was continued, not begun again.
    bool continuedSince(std::size_t before, std::uint64_t kept) const {
        // Only requests from index `before` on are looked at, so the earlier attempt's requests
        // are skipped. Example: with kept = 4.7 MiB, a start at 4194304 counts as continued, while
        // a start at 0 means the file was fetched again from the beginning.
        const std::vector<std::uint64_t> starts = m_server.rangeStarts(before, "/big.bin");
        return std::any_of(starts.begin(), starts.end(),
                           [&](std::uint64_t from) { return from >= 4096u * 1024 && from <= kept; });
    }

    testing::TempDir m_work;
    testing::TempDir m_folders;
    std::string m_downloadDir;
    // Serves three files of 300K, 2M and 6M; tests pick one by its name and add query options such
    // as rate or status.
    testing::TestServer m_server{std::string(), {"small.bin:300K", "medium.bin:2M", "big.bin:6M"}};
    // The size check (and validators) before aria2, as in the program.
    std::shared_ptr<platform::CurlFileSizeProbe> m_probe = std::make_shared<platform::CurlFileSizeProbe>();
    // Reports a 64-bit Windows 10, so an entry's x64SoftUrl is the address chosen.
    platform::FakeSystemInfo m_system = platform::FakeSystemInfo::windows10_64();
    platform::LinuxFileSystem m_fs;
    platform::LinuxVolumes m_volumes;
    testing::OwnChildrenTable m_processes;
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    testing::AnsweringMessageBox m_boxes;
    testing::TestWindow m_window;
    std::unique_ptr<DownloadController> m_controller;
};

TEST_F(DownloadControllerTest, SingleDownloadShowsLiveProgressAndCompletes) {
    // The rate option slows the 2M file down enough that progress can be seen while aria2 is still
    // running.
    writeCatalogue("[Win 10]\nx64SoftUrl=" + m_server.url("medium.bin?rate=700000") + "\nFile=win 10.iso\n");
    std::vector<std::string> chunksWhileRunning;
    // Keeps only output that appears while a job runs, so the final text cannot satisfy the
    // readout check.
    QObject::connect(m_window.output, &QPlainTextEdit::textChanged, [&] {
        if (controller().isRunning() && !m_window.output->toPlainText().isEmpty()) {
            chunksWhileRunning.push_back(m_window.output->toPlainText().toStdString());
        }
    });
    controller().StartSingleDownload("Win 10");
    EXPECT_EQ(m_window.tabs->currentIndex(), 1);
    EXPECT_EQ(m_window.label("透明标签35")->text(), "正在获取...");
    EXPECT_EQ(m_window.label("透明标签33")->text().toStdString(), m_downloadDir);
    EXPECT_EQ(m_window.label("透明标签4")->text(), "Win 10");
    // The readout reaches the window while aria2 is still downloading.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits for a percentage and the total size 2.0M, which shows the readout reached the
            // labels before the end.
            return m_window.label("透明标签21")->text().endsWith('%') &&
                   m_window.label("透明标签29")->text() == "2.0M";
        },
        15000));
    EXPECT_TRUE(controller().isRunning());
    EXPECT_EQ(m_window.label("透明标签3")->text(), "正在下载:");
    waitUntilIdle();

    bool sawReadout = false;
    for (const std::string& chunk : chunksWhileRunning) {
        // aria2's console readout lines begin with "[#"; one such chunk shows the output was live.
        sawReadout = sawReadout || chunk.find("[#") != std::string::npos;
    }
    EXPECT_TRUE(sawReadout);
    EXPECT_EQ(readAll(target("win 10.iso")), readAll(m_server.root() + "/medium.bin"));
    EXPECT_EQ(m_window.tabs->currentIndex(), 0);
    // Exactly one box is shown, and it is the completion message on top.
    ASSERT_EQ(m_boxes.messages.size(), 1u);
    EXPECT_EQ(m_boxes.messages[0].text, "Win 10 下载完成！");
    EXPECT_EQ(m_boxes.messages[0].icon, download::MessageIcon::Information);
    EXPECT_TRUE(m_boxes.messages[0].topMost);
    // The progress timer is stopped once the job has ended.
    EXPECT_FALSE(timerRunning());
}

// A is fine, B gets a 404, NoAddress has no address, and C writes into a subfolder. The unticked
// row must never be queued.
TEST_F(DownloadControllerTest, BatchWithAFailingMiddleEntryReportsItAndFinishesTheRest) {
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("small.bin") +
                   "\nFile=a.bin\n[B]\nSoftUrl=" + m_server.url("small.bin?status=404") +
                   "\nFile=b.bin\n[NoAddress]\nFile=n.bin\n[C]\nSoftUrl=" + m_server.url("medium.bin") +
                   "\nFile=sub/c.bin\n");
    for (const char* name : {"A", "B", "NoAddress", "C"}) {
        m_window.addRow(name, true);
    }
    m_window.addRow("Unticked", false);
    std::vector<std::string> failures;
    QObject::connect(&controller(), &DownloadController::downloadJobFailed,
                     [&](const std::string&, const std::string& failure) { failures.push_back(failure); });
    controller().StartBatchDownload();
    // A request for an entry that waits already is not added again, and leaves the queue alone.
    controller().StartSingleDownload("A");
    waitUntilIdle();

    // No box holds the queue: B's failure is told on the way and with the end.
    EXPECT_TRUE(m_boxes.messages.empty());
    // The notice counts and names only B; the entry without an address is not listed among the
    // download failures.
    EXPECT_EQ(m_window.noticeBar()->textLabel()->text(), QStringLiteral("下载结束,有 1 个下载失败：B"));
    ASSERT_EQ(failures.size(), 1u);
    const std::string& text = failures[0];
    // The volume is named by its mount point (the system's as "系统分区 /"), not as a bare "/".
    EXPECT_TRUE(text.starts_with("B 下载失败,请重试！\r\n可能原因:\r\n1、下载连接失效或不稳定\r\n2、"))
        << text;
    EXPECT_NE(text.find(" 磁盘空间不足"), std::string::npos) << text;
    // Rules out the volume being written as a bare "/" straight after the item number.
    EXPECT_EQ(text.find("2、/磁盘空间不足"), std::string::npos) << text;
    EXPECT_EQ(readAll(target("a.bin")), readAll(m_server.root() + "/small.bin"));
    EXPECT_EQ(readAll(target("sub/c.bin")), readAll(m_server.root() + "/medium.bin"));
    // A failed download leaves nothing under its target name.
    EXPECT_FALSE(fs::exists(target("b.bin")));
    EXPECT_EQ(m_window.tabs->currentIndex(), 0);
}

TEST_F(DownloadControllerTest, RequestsWithoutAnythingToDownload) {
    // The address holds only the escaped bytes and a space, so it counts as empty.
    writeCatalogue("[Empty]\nSoftUrl=\xE3\x80\x80 \nFile=x.iso\n");
    controller().StartSingleDownload("Empty");
    // No row is ticked yet, so this batch has nothing to start and warns instead.
    controller().StartBatchDownload();
    m_window.addRow("Empty", true);
    controller().StartBatchDownload();
    waitUntilIdle();
    // The three requests give three boxes in order: the empty address, the empty selection (not on
    // top), then the bad entry in a batch.
    ASSERT_EQ(m_boxes.messages.size(), 3u);
    EXPECT_EQ(m_boxes.messages[0].text, "下载地址为空！");
    EXPECT_EQ(m_boxes.messages[0].icon, download::MessageIcon::Error);
    EXPECT_TRUE(m_boxes.messages[0].topMost);
    EXPECT_EQ(m_boxes.messages[1].text, "请选择要下载的软件！");
    EXPECT_EQ(m_boxes.messages[1].icon, download::MessageIcon::Warning);
    EXPECT_FALSE(m_boxes.messages[1].topMost);
    EXPECT_EQ(m_boxes.messages[2].text, "下载信息错误！");
    EXPECT_EQ(m_boxes.messages[2].icon, download::MessageIcon::Error);
    EXPECT_EQ(m_window.tabs->currentIndex(), 0);
}

TEST_F(DownloadControllerTest, HostileEntriesNeverReachOutsideTheDownloadFolder) {
    // A file beside the download folder that no entry may overwrite.
    const std::string outside = m_folders.file("keep.txt");
    std::ofstream(outside) << "precious";
    writeCatalogue("[Climb]\nSoftUrl=" + m_server.url("small.bin") +
                   "\nFile=../keep.txt\n[Absolute]\nSoftUrl=" + m_server.url("small.bin") +
                   "\nFile=" + outside + "\n[Option]\nSoftUrl=--dir=/tmp\nFile=o.bin\n" +
                   // Too long for any path: aria2 would get no folder and write where it runs.
                   "[Long]\nSoftUrl=" + m_server.url("small.bin") + "\nFile=" + std::string(4080, 'a') +
                   "/.bashrc\n" +
                   // Nothing but quotes climbs out once aria2's name loses them.
                   "[Quoted]\nSoftUrl=" + m_server.url("small.bin") + "\nFile=\"..\n");
    // Every entry is ticked, so the queue must go through all five and report each one.
    for (const char* name : {"Climb", "Absolute", "Option", "Long", "Quoted"}) {
        m_window.addRow(name, true);
    }
    // In a batch each failure is told as the queue goes on, and all of them when it ends.
    std::vector<std::string> failures;
    QObject::connect(&controller(), &DownloadController::downloadJobFailed,
                     [&](const std::string&, const std::string& text) { failures.push_back(text); });
    controller().StartBatchDownload();
    waitUntilIdle();
    EXPECT_TRUE(m_boxes.messages.empty());
    ASSERT_EQ(failures.size(), 5u);
    // Failures come in queue order. Every entry except Option is refused for its name; Option's
    // address looks like an aria2 option and fails as an ordinary download instead.
    EXPECT_EQ(failures[0], "Climb 下载失败,保存的文件名无效！");
    EXPECT_EQ(failures[1], "Absolute 下载失败,保存的文件名无效！");
    EXPECT_TRUE(failures[2].starts_with("Option 下载失败,请重试！")) << failures[2];
    EXPECT_EQ(failures[3], "Long 下载失败,保存的文件名无效！");
    EXPECT_EQ(failures[4], "Quoted 下载失败,保存的文件名无效！");
    EXPECT_EQ(m_window.noticeBar()->textLabel()->text(),
              QStringLiteral("下载结束,有 5 个下载失败：Climb、Absolute、Option、Long、Quoted"));
    // Nothing outside the download folder was touched: the kept file, the folder above it and the
    // current directory.
    EXPECT_EQ(readAll(outside), "precious");
    EXPECT_FALSE(fs::exists(m_folders.file("o.bin")));
    EXPECT_FALSE(fs::exists(fs::current_path() / ".bashrc"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "small.bin"));
}

TEST_F(DownloadControllerTest, MissingAria2FailsTheJob) {
    // The aria2 copy is removed before the controller exists, so starting aria2 fails.
    fs::remove(m_work.file("KwuAria2c.exe"));
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("small.bin") + "\nFile=a.bin\n");
    controller().StartSingleDownload("A");
    waitUntilIdle();
    ASSERT_EQ(m_boxes.messages.size(), 1u);
    EXPECT_TRUE(m_boxes.messages[0].text.starts_with("A 下载失败,请重试！")) << m_boxes.messages[0].text;
    EXPECT_FALSE(fs::exists(target("a.bin")));
}

TEST_F(DownloadControllerTest, DroppedConnectionFailsAndLeavesNoSmallTarget) {
    // The server drops the connection after 100000 bytes. Together with the retries, this needs
    // the longer timeout.
    writeCatalogue("[A]\nSoftUrl=" + m_server.url("medium.bin?drop_after=100000") + "\nFile=a.bin\n");
    controller().StartSingleDownload("A");
    waitUntilIdle(120000);
    ASSERT_EQ(m_boxes.messages.size(), 1u);
    EXPECT_TRUE(m_boxes.messages[0].text.starts_with("A 下载失败,请重试！")) << m_boxes.messages[0].text;
    // The dropped download leaves no file under the target name.
    EXPECT_FALSE(fs::exists(target("a.bin")));
}

TEST_F(DownloadControllerTest, CloseDuringADownloadAsksAndEndsAria2SoTheNextTryContinues) {
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?rate=1000000&validators=1") +
                   "\nFile=big.bin\n");
    std::uint32_t abandoned = 0;
    // The close handler gets the window's progress timer and the controller's own aria2 runner, so
    // it can stop both.
    ShutdownController shutdown(&m_window, m_window.downloadPage().progressTimer(), controller().ownAria2(),
                                m_boxes, abandoned, {});
    controller().StartSingleDownload("Big");
    // Waits until aria2 has really started before the partial's size is polled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return platform::IsProcessRunning(m_processes, "Kwuaria2c.exe"); }, 10000));
    // More than 4 MiB arrive.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_fs.fileSize(target("big.bin.part")).value_or(0) > 4608u * 1024; }, 30000));

    // Answering no keeps the window open and lets the download go on with its timer running.
    m_boxes.answerYes = false;
    EXPECT_FALSE(shutdown.OnCloseRequest());
    EXPECT_EQ(m_boxes.questions.back(), "是否放弃当前正在下载的系统退出程序？");
    EXPECT_TRUE(controller().isRunning());
    EXPECT_TRUE(timerRunning());

    m_boxes.answerYes = true;
    EXPECT_TRUE(shutdown.OnCloseRequest());
    // Answering yes records which aria2 process was given up and stops the timer.
    EXPECT_NE(shutdown.abandonedProcessId(), 0u);
    EXPECT_FALSE(timerRunning());
    waitUntilIdle();
    ASSERT_EQ(m_boxes.messages.size(), 1u);
    EXPECT_TRUE(m_boxes.messages[0].text.starts_with("Big 下载失败,请重试！")) << m_boxes.messages[0].text;
    // aria2 saved its control file, and the partial of more than 4 MiB is kept for -c under its
    // temporary name; nothing bears the target's name yet.
    EXPECT_TRUE(fs::exists(target("big.bin.part.aria2")));
    EXPECT_GT(fs::file_size(target("big.bin.part")), 4096u * 1024);
    EXPECT_FALSE(fs::exists(target("big.bin")));

    // The size kept after closing is the upper bound the next attempt's range request must fall
    // within.
    const std::uint64_t kept = fs::file_size(target("big.bin.part"));

    // The same file with validators, now without a rate, so the second attempt can continue the
    // partial at full speed.
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?validators=1") + "\nFile=big.bin\n");
    // Requests made before this point belong to the first attempt.
    const std::size_t before = m_server.requests().size();
    controller().StartSingleDownload("Big");
    waitUntilIdle();
    // The first box is the close-time failure; the second is this attempt's completion.
    ASSERT_EQ(m_boxes.messages.size(), 2u);
    EXPECT_EQ(m_boxes.messages[1].text, "Big 下载完成！");
    EXPECT_EQ(readAll(target("big.bin")), readAll(m_server.root() + "/big.bin"));
    EXPECT_TRUE(continuedSince(before, kept)) << "no ranged request continued the partial";
}

// The window may be destroyed right after the close was answered, before aria2 has ended: the
// runner still lets aria2 save its state, and the next attempt continues the partial.
TEST_F(DownloadControllerTest, DestroyedDuringADownloadItLetsAria2SaveItsStateFirst) {
    // A faster rate than in the close test gets past 4.5 MiB sooner.
    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?rate=2500000&validators=1") +
                   "\nFile=big.bin\n");
    controller().StartSingleDownload("Big");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_fs.fileSize(target("big.bin.part")).value_or(0) > 4608u * 1024; }, 30000));
    // Destroying the controller mid-download: the checks just after show that aria2 has ended and
    // its control file exists by the time reset returns.
    m_controller.reset();
    EXPECT_FALSE(platform::IsProcessRunning(m_processes, "Kwuaria2c.exe"));
    ASSERT_TRUE(fs::exists(target("big.bin.part.aria2")));
    const std::uint64_t kept = fs::file_size(target("big.bin.part"));

    writeCatalogue("[Big]\nSoftUrl=" + m_server.url("big.bin?validators=1") + "\nFile=big.bin\n");
    const std::size_t before = m_server.requests().size();
    // controller() builds a new controller from the same fixture, as a restarted program would.
    controller().StartSingleDownload("Big");
    waitUntilIdle();
    // The destroyed controller showed no box, so the completion is the only message.
    ASSERT_EQ(m_boxes.messages.size(), 1u);
    EXPECT_EQ(m_boxes.messages[0].text, "Big 下载完成！");
    EXPECT_EQ(readAll(target("big.bin")), readAll(m_server.root() + "/big.bin"));
    EXPECT_TRUE(continuedSince(before, kept)) << "no ranged request continued the partial";
}

}  // namespace
}  // namespace ovelin::app
