#include "app/records_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/history_dialog.h"
#include "app/message_box.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::app {
namespace {

using download::HistoryRecord;
using download::JobOutcome;

class Messages : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        told.push_back(text);
        if (closed) closed();
    }
    bool askYesNo(QWidget*, const std::string&) override { return true; }
    std::vector<std::string> told;
};

// The records of a cancelled download: its history record, the unfinished job that offers to
// continue it at the next start, and the partial it left in the download folder.
class RecordsControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.file("work"));
        std::filesystem::create_directories(m_dir.file("downloads"));
        std::ofstream(m_target + ".part") << "half";
        download::DownloadHistory history(m_fs, m_historyPath);
        ASSERT_FALSE(history.open());
        ASSERT_TRUE(
            history.append(HistoryRecord{"Image", "http://127.0.0.1/image.iso", m_target, std::nullopt,
                                         download::ChecksumResult::NotChecked, "2026-12-13T07:05:09Z",
                                         JobOutcome::Cancelled, "已取消下载"}));
        download::UnfinishedJobs unfinished(m_fs, m_dir.file("work/unfinished.json"));
        ASSERT_FALSE(unfinished.open());
        ASSERT_TRUE(unfinished.put({"Image", "http://127.0.0.1/image.iso", m_target, m_target + ".part", "",
                                    download::UnfinishedReason::Cancelled, m_dir.file("downloads")}));
    }

    testing::TempDir m_dir;
    platform::LinuxFileSystem m_fs;
    std::string m_historyPath = m_dir.file("data/history.jsonl");
    std::string m_target = m_dir.file("downloads/image.iso");
    Messages m_messages;
    QWidget m_window;
};

// Deleting the partial in the records dialog also forgets the job: the next start no longer
// offers to continue a download whose partial is gone.
TEST_F(RecordsControllerTest, ADeletedPartialIsNoLongerOfferedToContinue) {
    RecordsController records(m_fs, m_historyPath, m_messages, &m_window);
    records.open(m_dir.file("work"));
    ASSERT_NE(records.history(), nullptr);
    ASSERT_NE(records.unfinished(), nullptr);
    ASSERT_EQ(records.unfinished()->jobs().size(), 1u);

    bool closed = false;
    QObject::connect(&records, &RecordsController::recordsClosed, [&closed] { closed = true; });
    // The user deletes the cancelled download's partial, then closes the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->deleteCurrentPartial();
        dialog->reject();
    });
    records.showRecords();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(std::filesystem::exists(m_target + ".part"));
    EXPECT_TRUE(records.unfinished()->jobs().empty());
    download::UnfinishedJobs reread(m_fs, m_dir.file("work/unfinished.json"));
    ASSERT_FALSE(reread.open());
    EXPECT_TRUE(reread.jobs().empty());
    EXPECT_EQ(records.history()->records().size(), 1u) << "the record of the cancelled download stays";
    EXPECT_TRUE(m_messages.told.empty());
}

// "查看" of the start's bar opens the records on their page "未完成", which lists the job and
// continues it; deleting its partial on the records page takes it off that list too.
TEST_F(RecordsControllerTest, TheUnfinishedPageListsTheJobAndFollowsADeletedPartial) {
    RecordsController records(m_fs, m_historyPath, m_messages, &m_window);
    records.open(m_dir.file("work"));
    std::vector<std::string> resumed;
    records.setUnfinishedSetup(
        UnfinishedPage::Setup{{}, {}, [&resumed](const std::string& target) { resumed.push_back(target); }});
    bool onUnfinished = false;
    int before = -1;
    int after = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<HistoryDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->unfinishedPage(), nullptr);
        onUnfinished = dialog->pages()->currentWidget() == dialog->unfinishedPage();
        before = dialog->unfinishedPage()->rowCount();
        dialog->unfinishedPage()->resumeCurrent();
        dialog->deleteCurrentPartial();
        after = dialog->unfinishedPage()->rowCount();
        dialog->reject();
    });
    records.showUnfinished();
    EXPECT_TRUE(onUnfinished);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(resumed, std::vector<std::string>{m_target});
    EXPECT_EQ(after, 0);
}

// Without a data folder nothing is kept and the menu item says so; a history that cannot be read
// is kept aside and the user is told once, after the start.
TEST_F(RecordsControllerTest, NoDataFolderOrAnUnreadableHistoryIsTold) {
    RecordsController none(m_fs, std::string(), m_messages, &m_window);
    none.open(m_dir.file("work"));
    EXPECT_EQ(none.history(), nullptr);
    none.showRecords();
    ASSERT_EQ(m_messages.told.size(), 1u);
    EXPECT_EQ(m_messages.told[0], "没有可用的数据目录，下载记录无法保存。");

    m_messages.told.clear();
    std::ofstream(m_historyPath, std::ios::app) << "{ not a record\n";
    RecordsController damaged(m_fs, m_historyPath, m_messages, &m_window);
    damaged.open(m_dir.file("work"));
    EXPECT_TRUE(m_messages.told.empty()) << "told once the window is on the screen";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_messages.told.empty(); }, 10000));
    EXPECT_TRUE(m_messages.told[0].starts_with("下载记录无法完整读取,已开始新的记录。"))
        << m_messages.told[0];
    EXPECT_NE(m_messages.told[0].find("原文件已另存为"), std::string::npos) << m_messages.told[0];
}

}  // namespace
}  // namespace ovelin::app
