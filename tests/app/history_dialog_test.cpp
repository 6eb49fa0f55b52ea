#include "app/history_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/message_box.h"
#include "platform/linux/linux_file_system.h"
#include "tests/support/temp_dir.h"

namespace ovelin::app {
namespace {

using download::ChecksumResult;
using download::DownloadHistory;
using download::HistoryRecord;
using download::JobOutcome;

class ScriptedMessages : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        told.push_back(text);
        if (closed) closed();
    }
    bool askYesNo(QWidget*, const std::string& text) override {
        asked.push_back(text);
        return answerYes;
    }
    std::vector<std::string> told;
    std::vector<std::string> asked;
    bool answerYes = false;
};

class HistoryDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.file("OSDownload"));
        std::ofstream(m_file) << "disk image";
        // Written by the program's own history, then read back as the window does at start.
        DownloadHistory writer(m_fs, m_path);
        ASSERT_FALSE(writer.open());
        ASSERT_TRUE(writer.append(m_finished));
        ASSERT_TRUE(writer.append(m_failed));
        ASSERT_FALSE(m_history.open());
    }

    HistoryDialog& dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<HistoryDialog>(m_history, m_fs, m_messages);
            const auto open = [this](const std::string& path) { opened.push_back(path); };
            QObject::connect(m_dialog.get(), &HistoryDialog::openFileRequested, open);
            QObject::connect(m_dialog.get(), &HistoryDialog::openFolderRequested, open);
            QObject::connect(m_dialog.get(), &HistoryDialog::downloadAgainRequested,
                             [this](const std::string& entry) { again.push_back(entry); });
            m_dialog->show();
        }
        return *m_dialog;
    }
    QString cell(int row, int column) {
        const QAbstractItemModel* model = dialog().table()->model();
        return model->index(row, column).data().toString();
    }
    void selectRow(int row) { dialog().table()->setCurrentIndex(dialog().table()->model()->index(row, 0)); }
    void click(const char* name) {
        auto* button = dialog().findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    testing::TempDir m_dir;
    platform::LinuxFileSystem m_fs;
    std::string m_path = m_dir.file("data/history.jsonl");
    std::string m_file = m_dir.file("OSDownload/ubuntu.iso");
    HistoryRecord m_finished{
        "Ubuntu 24.04",         "http://127.0.0.1/u.iso", m_file, 10, ChecksumResult::Passed,
        "2026-12-13T07:05:09Z", JobOutcome::Finished,     ""};
    HistoryRecord m_failed{"Win 10",
                           "http://127.0.0.1/w.iso",
                           m_dir.file("OSDownload/w.iso"),
                           std::nullopt,
                           ChecksumResult::NotChecked,
                           "2026-12-13T07:06:00Z",
                           JobOutcome::Failed,
                           "Win 10 下载失败,请重试！\r\n原因: 服务器上没有这个文件"};
    DownloadHistory m_history{m_fs, m_path};
    ScriptedMessages m_messages;
    std::unique_ptr<HistoryDialog> m_dialog;
    std::vector<std::string> opened;
    std::vector<std::string> again;
};

TEST_F(HistoryDialogTest, ListsTheRecordsOfTheHistoryFileNewestFirst) {
    ASSERT_EQ(dialog().table()->model()->rowCount(), 2);
    EXPECT_EQ(dialog().windowTitle(), "下载记录");
    EXPECT_EQ(cell(0, 1), "Win 10");
    EXPECT_EQ(cell(0, 2), "失败");
    EXPECT_TRUE(cell(0, 3).contains("服务器上没有这个文件"));
    EXPECT_EQ(cell(1, 1), "Ubuntu 24.04");
    EXPECT_EQ(cell(1, 2), "完成，校验无误");
    EXPECT_EQ(cell(1, 4).toStdString(), m_file);
    EXPECT_FALSE(cell(1, 0).isEmpty());
}

TEST_F(HistoryDialogTest, EveryButtonIsNamedAndFollowsTheTableWithTab) {
    const std::pair<const char*, const char*> buttons[] = {{"openFileButton", "打开"},
                                                           {"openFolderButton", "打开所在目录"},
                                                           {"downloadAgainButton", "重新下载"},
                                                           {"deleteFileButton", "删除文件"}};
    dialog().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog()));
    dialog().table()->setFocus();
    for (const auto& [name, text] : buttons) {
        auto* button = dialog().findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(text)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button) << name;
    }
    EXPECT_EQ(dialog().table()->accessibleName(), QStringLiteral("下载记录"));
}

TEST_F(HistoryDialogTest, OpenOpenFolderAndDownloadAgainActOnTheChosenRecord) {
    selectRow(1);
    click("openFileButton");
    click("openFolderButton");
    EXPECT_EQ(opened, (std::vector<std::string>{m_file, m_dir.file("OSDownload")}));
    click("downloadAgainButton");
    EXPECT_EQ(again, std::vector<std::string>{"Ubuntu 24.04"});
    EXPECT_TRUE(m_messages.told.empty());
}

TEST_F(HistoryDialogTest, OpeningAFileThatIsGoneSaysSo) {
    selectRow(0);  // the failed download left no file
    click("openFileButton");
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(m_messages.told.size(), 1u);
    EXPECT_NE(m_messages.told[0].find("文件已不存在"), std::string::npos);
}

TEST_F(HistoryDialogTest, DeleteFileAsksFirstThenRemovesTheFileAndItsRecord) {
    selectRow(1);
    click("deleteFileButton");  // answered No
    ASSERT_EQ(m_messages.asked.size(), 1u);
    EXPECT_NE(m_messages.asked[0].find(m_file), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_file));
    EXPECT_EQ(dialog().table()->model()->rowCount(), 2);

    m_messages.answerYes = true;
    click("deleteFileButton");
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(dialog().table()->model()->rowCount(), 1);
    // The file on disk no longer holds the record: a restart reads one record.
    DownloadHistory reread(m_fs, m_path);
    ASSERT_FALSE(reread.open());
    EXPECT_EQ(reread.records(), std::vector<HistoryRecord>{m_failed});
}

}  // namespace
}  // namespace ovelin::app
