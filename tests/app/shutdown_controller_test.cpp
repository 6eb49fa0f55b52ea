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

#include "app/work_dir.h"
#include "platform/linux/linux_process_table.h"
#include "platform/process_control.h"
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

class ShutdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_timer->setObjectName("时钟1");
        m_timer->start(500);
        m_window.show();
    }
    // A real aria2, started under the program's name, busy with a slow download.
    void startAria2() {
        const std::string aria2 = FindInstalledAria2(std::getenv("OVELIN_ARIA2C"), std::getenv("PATH"));
        ASSERT_FALSE(aria2.empty()) << "aria2c is not installed";
        std::filesystem::copy_file(aria2, m_work.file("KwuAria2c.exe"));
        m_aria2.setProgram(QString::fromStdString(m_work.file("KwuAria2c.exe")));
        m_aria2.setArguments({QString::fromStdString(m_server.url("slow.bin?rate=50000")), "-c",
                              QString::fromStdString("--dir=" + m_work.path())});
        m_aria2.start();
        ASSERT_TRUE(m_aria2.waitForStarted());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return platform::IsProcessRunning(m_processes, "Kwuaria2c.exe"); }, 5000));
        // aria2 creates its target once the server has answered: it is transferring by then (and
        // handles signals).
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(m_work.file("slow.bin")); }, 60000));
    }

    testing::TempDir m_work;
    testing::TestServer m_server{std::string(), {"slow.bin:1M"}};
    testing::OwnChildrenTable m_processes;
    ScriptedQuestions m_questions;
    QWidget m_window;
    QTimer* m_timer = new QTimer(&m_window);
    QProcess m_aria2;
    int m_loaderStops = 0;
    std::uint32_t m_abandoned = 0;
    ShutdownController m_shutdown{&m_window, m_processes, m_questions, m_abandoned,
                                  [this] { ++m_loaderStops; }};
};

TEST_F(ShutdownTest, WithoutADownloadNothingIsAsked) {
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_FALSE(m_timer->isActive());
    m_timer->start(500);
    m_shutdown.OnCloseClicked();
    EXPECT_TRUE(m_questions.asked.empty());
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(m_shutdown.abandonedProcessId(), 0u);
}

TEST_F(ShutdownTest, CloseButtonNoKeepsEverythingYesEndsAria2AndCloses) {
    startAria2();
    m_questions.answerYes = false;
    m_shutdown.OnCloseClicked();
    ASSERT_EQ(m_questions.asked, std::vector<std::string>{"是否放弃当前正在下载退出程序？"});
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_timer->isActive());
    EXPECT_EQ(m_aria2.state(), QProcess::Running);

    m_questions.answerYes = true;
    m_shutdown.OnCloseClicked();
    EXPECT_EQ(m_shutdown.abandonedProcessId(), static_cast<std::uint32_t>(m_aria2.processId()));
    EXPECT_EQ(m_abandoned, m_shutdown.abandonedProcessId());  // recorded in the process-wide state
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_timer->isActive());
    ASSERT_TRUE(m_aria2.waitForFinished(5000));
    EXPECT_EQ(m_aria2.exitCode(), 7);  // aria2's "unfinished download" code after SIGTERM
    EXPECT_TRUE(std::filesystem::exists(m_work.file("slow.bin.aria2")));
    // The close request that follows the button does not ask a second time.
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_EQ(m_questions.asked.size(), 2u);
}

TEST_F(ShutdownTest, DestructionStopsTimerEndsTheAbandonedProcessAndTheLoader) {
    startAria2();
    m_questions.answerYes = true;
    EXPECT_TRUE(m_shutdown.OnCloseRequest());
    EXPECT_EQ(m_questions.asked, std::vector<std::string>{"是否放弃当前正在下载的系统退出程序？"});
    m_timer->start(500);
    m_shutdown.OnMainWindowDestroyed();
    EXPECT_FALSE(m_timer->isActive());
    EXPECT_EQ(m_loaderStops, 1);
    EXPECT_TRUE(m_aria2.waitForFinished(5000));
}

}  // namespace
}  // namespace ovelin::app
