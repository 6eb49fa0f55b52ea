#include "app/shutdown_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "download/aria2_command.h"
#include "platform/linux/linux_file_system.h"
#include "platform/process_control.h"
#include "runtime/aria2_process_runner.h"
#include "runtime/work_dir.h"
#include "tests/support/own_children_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace ovelin::app {
namespace {

class ScriptedQuestions : public MessageBox {
  public:
    void inform(QWidget*, const std::string&, download::MessageIcon, bool, std::function<void()>) override {}
    bool askYesNo(QWidget*, const std::string& text) override {
        asked.push_back(text);
        return answerYes;
    }
    std::vector<std::string> asked;
    bool answerYes = false;
};

// The close flows with the program's own aria2 (the runner's child) and, beside it, a foreign aria2
// of the very same name started by the test, as another copy of the program would run it.
class ShutdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_timer->start(500);
        m_window.show();
        const std::string installed =
            runtime::FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(installed.empty()) << "aria2c is not installed";
        std::filesystem::copy_file(installed, aria2());
        std::filesystem::create_directory(m_work.file("own"));
        std::filesystem::create_directory(m_work.file("foreign"));
    }
    void TearDown() override {
        if (m_foreign.state() != QProcess::NotRunning) {
            m_foreign.kill();
            m_foreign.waitForFinished(5000);
        }
    }
    std::string aria2() const { return m_work.file(std::string(download::kAria2FileName)); }

    // The program's own aria2, busy with a slow download.
    void startOwnAria2() {
        const std::string path = m_work.file("own/slow.bin");
        m_runner.start(aria2(),
                       download::BuildAria2Arguments(*download::ResolveAria2Output(path, m_fs),
                                                     m_server.url("slow.bin?rate=50000")),
                       m_work.file("own"), {}, [this](const auto&) { m_ownEnded = true; });
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::filesystem::exists(path + ".aria2") || m_ownEnded; }, 30000));
        ASSERT_TRUE(m_runner.isRunning());
    }
    // Another program's aria2 under the same name: it downloads a file that takes it some seconds.
    void startForeignAria2() {
        m_foreign.setProgram(QString::fromStdString(aria2()));
        m_foreign.setArguments({QString::fromStdString(m_server.url("other.bin?rate=400000")),
                                QString::fromStdString("--dir=" + m_work.file("foreign"))});
        m_foreign.start();
        ASSERT_TRUE(m_foreign.waitForStarted());
        // Looked up by name, as the close flows once did, it is an aria2 of the program.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return platform::FindProcessId(m_processes, "Kwuaria2c.exe") == m_foreign.processId(); },
            10000));
    }
    // The foreign aria2 was left alone: it finishes its download by itself.
    void expectForeignFinishesItsDownload() {
        ASSERT_TRUE(m_foreign.waitForFinished(120000));
        EXPECT_EQ(m_foreign.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_foreign.exitCode(), 0) << "the foreign aria2 was ended";
        EXPECT_EQ(std::filesystem::file_size(m_work.file("foreign/other.bin")), 2u << 20);
    }

    testing::TempDir m_work;
    testing::TestServer m_server{std::string(), {"slow.bin:1M", "other.bin:2M"}};
    testing::OwnChildrenTable m_processes;
    platform::LinuxFileSystem m_fs;
    ScriptedQuestions m_questions;
    QWidget m_window;
    QTimer* m_timer = new QTimer(&m_window);
    runtime::Aria2ProcessRunner m_runner;
    bool m_ownEnded = false;
    QProcess m_foreign;
    int m_loaderStops = 0;
    std::uint32_t m_abandoned = 0;
    ShutdownController m_shutdown{&m_window,   m_timer,     m_runner,
                                  m_questions, m_abandoned, [this] { ++m_loaderStops; }};
};

TEST_F(ShutdownTest, AnIdleWindowClosesWithoutAskingAndLeavesAForeignAria2Alone) {
    startForeignAria2();
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_FALSE(m_timer->isActive());
    m_timer->start(500);
    m_shutdown.OnCloseClicked();
    m_shutdown.OnMainWindowDestroyed();
    EXPECT_TRUE(m_questions.asked.empty());
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(m_shutdown.abandonedProcessId(), 0u);
    expectForeignFinishesItsDownload();
}

TEST_F(ShutdownTest, CloseButtonNoKeepsEverythingYesEndsOnlyOurAria2AndCloses) {
    startForeignAria2();
    startOwnAria2();
    m_questions.answerYes = false;
    m_shutdown.OnCloseClicked();
    ASSERT_EQ(m_questions.asked, std::vector<std::string>{"下载会保留,下次启动后可继续。现在退出？"});
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_timer->isActive());
    EXPECT_TRUE(m_runner.isRunning());

    const auto own = static_cast<std::uint32_t>(m_runner.processId());
    m_questions.answerYes = true;
    m_shutdown.OnCloseClicked();
    EXPECT_EQ(m_shutdown.abandonedProcessId(), own);
    EXPECT_EQ(m_abandoned, own);  // recorded in the process-wide state
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ownEnded; }, 60000));
    EXPECT_TRUE(std::filesystem::exists(m_work.file("own/slow.bin.aria2")));
    // The close request that follows the button does not ask a second time.
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_EQ(m_questions.asked.size(), 2u);
    m_shutdown.OnMainWindowDestroyed();
    expectForeignFinishesItsDownload();
}

TEST_F(ShutdownTest, DestructionEndsOnlyAnAbandonedChildThatIsStillOurs) {
    startForeignAria2();
    startOwnAria2();
    m_questions.answerYes = true;
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_EQ(m_questions.asked, std::vector<std::string>{"是否放弃当前正在下载的系统退出程序？"});
    m_timer->start(500);
    m_shutdown.OnMainWindowDestroyed();
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(m_loaderStops, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_ownEnded; }, 60000));

    // A recorded id that is not our running child any more (here: the foreign aria2's) is left alone.
    m_abandoned = static_cast<std::uint32_t>(m_foreign.processId());
    m_shutdown.OnMainWindowDestroyed();
    expectForeignFinishesItsDownload();
}

}  // namespace
}  // namespace ovelin::app
