// Cancel at every stage of a request, with the real aria2c and the local test server: the request
// ends with "已取消下载" on the catalogue page, the next request runs, and no file that was not
// checked is left under the name the catalogue publishes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/download_controller.h"
#include "download/aria2_command.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/test_window.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;

std::string sha256Of(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

enum class Stage { SizeCheck, Download, Checksum, Aria2Completion };

struct CancelCase {
    const char* name;
    Stage stage;
    const char* query;  // how the server serves the file
};

class CancelTest : public ::testing::TestWithParam<CancelCase> {
  protected:
    void SetUp() override {
        const std::string aria2 =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        fs::copy_file(aria2, m_work.file(std::string(download::kAria2FileName)));
        m_downloadDir = m_folders.file("OS Download");
        fs::create_directory(m_downloadDir);
    }

    testing::TempDir m_work;
    testing::TempDir m_folders;
    std::string m_downloadDir;
    testing::TestServer m_server{std::string(), {"big.bin:96M", "small.bin:64K"}};
    platform::FakeSystemInfo m_system = platform::FakeSystemInfo::windows10_64();
    platform::LinuxFileSystem m_fs;
    platform::LinuxVolumes m_volumes;
    testing::OwnChildrenTable m_processes;
    catalogue::IniFile m_ini;
    download::JobQueue m_jobs;
    testing::AnsweringMessageBox m_boxes;
    testing::TestWindow m_window;
};

TEST_P(CancelTest, EndsTheRequestAndTheNextOneRuns) {
    const CancelCase& c = GetParam();
    const std::string sum = sha256Of(m_server.root() + "/big.bin");
    ASSERT_FALSE(sum.empty());
    std::ofstream(m_work.file("dir.dll"))
        << "[Big]\nSoftUrl=" << m_server.url(std::string("big.bin") + c.query)
        << "\nFile=big.iso\nSHA256=" << sum << "\n[Small]\nSoftUrl=" << m_server.url("small.bin")
        << "\nFile=small.bin\n";
    DownloadController controller(m_window,
                                  DownloadSetup{m_work.path(), [this] { return m_downloadDir; }, m_system,
                                                m_fs, m_volumes, m_processes, m_ini, m_jobs},
                                  m_boxes, std::make_shared<platform::CurlFileSizeProbe>());
    const std::string path = m_downloadDir + "/big.iso";

    // The stage is caught where the program shows it; the cancel then comes from the event loop,
    // as a click does (at aria2's own completion at once, before the program has seen aria2 end).
    bool asked = false;
    QElapsedTimer sinceAsked;
    QObject::connect(m_window.output, &QPlainTextEdit::textChanged, [&] {
        const std::string text = m_window.output->toPlainText().toStdString();
        if (asked) return;
        if (c.stage == Stage::Checksum && text.find("Checksum:") != std::string::npos) {
            asked = true;
            sinceAsked.start();
            QTimer::singleShot(0, [&] { controller.CancelDownload(); });
        } else if (c.stage == Stage::Aria2Completion &&
                   text.find("download completed") != std::string::npos) {
            asked = true;
            sinceAsked.start();
            controller.CancelDownload();
        }
    });
    controller.StartSingleDownload("Big");
    ASSERT_TRUE(controller.isRunning());
    if (c.stage == Stage::SizeCheck) {
        // The server has the size question and keeps silent.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const std::string& line : m_server.requests())
                    if (line.find("big.bin") != std::string::npos) return true;
                return false;
            },
            30000));
        asked = true;
        sinceAsked.start();
        controller.CancelDownload();
    } else if (c.stage == Stage::Download) {
        // aria2 writes beside the target until the file is complete and verified.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return m_fs.fileSize(path + ".part").value_or(0) > 1024 * 1024 || !controller.isRunning();
            },
            60000));
        ASSERT_TRUE(controller.ownAria2().running());
        asked = true;
        sinceAsked.start();
        controller.CancelDownload();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning(); }, 60000)) << "the request never ended";
    EXPECT_TRUE(asked) << "the request ended before the stage was reached";
    std::cout << c.name << ": request ended " << sinceAsked.elapsed() << " ms after the cancel\n";
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"已取消下载"});
    EXPECT_EQ(m_window.tabs->currentIndex(), 0);
    // Nothing under the published name; a stopped download keeps its partial and control file
    // for the next try.
    EXPECT_FALSE(fs::exists(path)) << "an unchecked file stays under its name";
    if (c.stage == Stage::Download) {
        EXPECT_TRUE(fs::exists(path + ".part.aria2")) << "the partial was not kept for the next try";
    }

    m_boxes.shown.clear();
    controller.StartSingleDownload("Small");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning(); }, 60000));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Small 下载完成！"});
}

// An aria2 that does not obey the stop request (here: stopped by SIGSTOP) is killed once the
// runner's stop limit has passed, so the request still ends.
TEST(Aria2StopTest, AnAria2ThatIgnoresTheStopIsKilledAfterTheStopLimit) {
    const std::string aria2 = runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
    ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
    testing::TestServer server(std::string(), {"big.bin:8M"});
    testing::TempDir folder;
    platform::LinuxFileSystem fileSystem;
    const std::string path = folder.file("big.bin");
    runtime::Aria2ProcessRunner runner(nullptr, QStringLiteral("stdbuf"), 500);
    std::optional<download::JobResult> ended;
    runner.start(aria2,
                 download::BuildAria2Arguments(*download::ResolveAria2Output(path, fileSystem),
                                               server.url("big.bin?rate=256K")),
                 folder.path(), {}, [&](const download::JobResult& result) { ended = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(path + ".aria2") || ended; }, 30000));
    ASSERT_FALSE(ended) << "aria2 ended by itself";
    ASSERT_EQ(::kill(static_cast<pid_t>(runner.processId()), SIGSTOP), 0);
    runner.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 30000)) << "aria2 was never ended";
    EXPECT_EQ(ended->ending, download::JobResult::Ending::Crashed);
    EXPECT_FALSE(runner.isRunning());
}

INSTANTIATE_TEST_SUITE_P(EveryStage, CancelTest,
                         ::testing::Values(CancelCase{"SizeCheck", Stage::SizeCheck, "?delay_ms=120000"},
                                           CancelCase{"Download", Stage::Download, "?rate=1M"},
                                           CancelCase{"Checksum", Stage::Checksum, ""},
                                           CancelCase{"Aria2Completion", Stage::Aria2Completion, ""}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ovelin::app
