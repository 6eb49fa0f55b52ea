// A window and the command line on one entry, each with the real aria2 against the test server,
// sharing one work folder as a user's window and command do: whichever starts second is refused,
// and the first publishes the whole served file.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/download_controller.h"
#include "download/aria2_command.h"
#include "platform/curl/curl_file_size_probe.h"
#include "platform/fake/fake_system_info.h"
#include "platform/file_system.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_volumes.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/test_window.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives an empty string.
std::string readAll(const std::string& path) {
    return platform::ReadWholeFile(path).value_or("");
}

class WindowAndCommand : public ::testing::Test {
  protected:
    // aria2 is copied into the work folder under the program's file name. One catalogue text is
    // both the window's dir.dll and the command's Soft.html, so both download the same entry from
    // the same address.
    void SetUp() override {
        fs::create_directories(m_work);
        fs::create_directories(m_downloadDir);
        const std::string aria2 =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        fs::copy_file(aria2, m_work + "/" + std::string(download::kAria2FileName));
        // One catalogue: the window's copy in the work folder, and what the command fetches.
        const std::string catalogue =
            "[Config]\nstate=1\n[Type]\n1=T\n[Big]\nType=T\nSoftUrl=" + m_server.url("big.bin?rate=1M") +
            "\nFile=big.bin\n";
        std::ofstream(m_work + "/dir.dll") << catalogue;
        std::ofstream(m_server.root() + "/Soft.html") << catalogue;
    }

    // The controller is created on first use and kept, so every call in a test works with the same
    // downloads.
    DownloadController& controller() {
        if (!m_controller) {
            m_controller = std::make_unique<DownloadController>(
                m_window,
                DownloadSetup{m_work, [this] { return m_downloadDir; }, m_system, m_fs, m_volumes,
                              m_processes, m_ini, m_jobs},
                m_boxes, std::make_shared<platform::CurlFileSizeProbe>());
        }
        return *m_controller;
    }

    // `ovelin-store download Big` with the same work folder as the window's.
    void startCommand(QProcess& process) {
        // Cache, config, data and HOME are all under m_home. m_work is the cache home plus
        // "/ovelin-store", and this is how the command and the window share one work folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_home.file("data")));
        env.insert("HOME", QString::fromStdString(m_home.path()));
        process.setProcessEnvironment(env);
        // The command downloads the same entry Big into the same download folder, with the
        // catalogue taken from the test server.
        process.start(OVELIN_EXECUTABLE, {"download", "Big", "--dir", QString::fromStdString(m_downloadDir),
                                          "--catalogue", QString::fromStdString(m_server.url("Soft.html"))});
        ASSERT_TRUE(process.waitForStarted(60000));
    }

    // aria2 of the first one has written into its partial.
    bool partialGrows() const {
        // If the file is missing, file_size returns the largest unsigned value and sets ec, which
        // passes the "> 0" test. The !ec check keeps a missing partial from counting as growth.
        std::error_code ec;
        return fs::file_size(m_downloadDir + "/big.bin.part", ec) > 0 && !ec;
    }

    // After a download, only big.bin may be in the folder: no partial or control file of either
    // side is left.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_downloadDir))
            names.push_back(entry.path().filename());
        return names;
    }

    testing::TempDir m_home;
    const std::string m_work = m_home.file("cache") + "/ovelin-store";
    const std::string m_downloadDir = m_home.file("downloads");
    testing::TestServer m_server{std::string(), {"big.bin:8M"}};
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

// The first line of the refusal, shared by the command's error output and the window's message.
const std::string kBusy = "Big 下载失败,正在由另一个窗口下载";

TEST_F(WindowAndCommand, TheCommandIsRefusedWhileTheWindowDownloads) {
    controller().StartSingleDownload("Big");
    // Waits until the window's aria2 has written into the partial, or the controller has stopped.
    // The next line fails and shows the first message if the controller stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return partialGrows() || !controller().isRunning(); }, 60000));
    ASSERT_TRUE(controller().isRunning()) << (m_boxes.shown.empty() ? "" : m_boxes.shown.front());

    QProcess command;
    startCommand(command);
    ASSERT_TRUE(QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, 60000));
    // The refused command exits with code 1 and prints kBusy followed by a newline on standard
    // error.
    EXPECT_EQ(command.exitCode(), 1);
    const std::string said = command.readAllStandardError().toStdString();
    EXPECT_NE(said.find(kBusy + "\n"), std::string::npos) << said;

    // pending reaching 0 means every message box the window showed has been handled. Exactly one
    // box appears, the completion message, which shows the refusal did not disturb the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isRunning() && m_boxes.pending == 0; }, 120000));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Big 下载完成！"});
    // The published file must match the served one byte for byte.
    EXPECT_TRUE(readAll(m_downloadDir + "/big.bin") == readAll(m_server.root() + "/big.bin"));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"big.bin"});
}

TEST_F(WindowAndCommand, TheWindowIsRefusedWhileTheCommandDownloads) {
    QProcess command;
    startCommand(command);
    // This waits for the command's partial to grow before the window starts. The assert fails
    // early, with the command's error output, if the command already ended.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return partialGrows() || command.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(command.state(), QProcess::Running) << command.readAllStandardError().toStdString();

    controller().StartSingleDownload("Big");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isRunning() && m_boxes.pending == 0; }, 60000));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // The window's refusal adds, after "\r\n", a reason naming the target path in the download
    // folder.
    EXPECT_EQ(m_boxes.shown[0], kBusy + "\r\n原因: 本程序的另一个窗口或命令正在下载 " + m_downloadDir +
                                    "/big.bin,请等它结束后再试");

    ASSERT_TRUE(QTest::qWaitFor([&] { return command.state() == QProcess::NotRunning; }, 120000));
    // The command was not disturbed: it exits with 0 and prints only the completion line on
    // standard output.
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    EXPECT_EQ(command.readAllStandardOutput().toStdString(), "Big 下载完成！\n");
    EXPECT_TRUE(readAll(m_downloadDir + "/big.bin") == readAll(m_server.root() + "/big.bin"));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"big.bin"});
}

}  // namespace
}  // namespace ovelin::app
