/*
 * These tests drive HistoryDialog against a history file written by DownloadHistory and real files
 * read through LinuxFileSystem. A scripted MessageBox records everything the dialog tells or asks.
 * The fixture writes a finished and a failed record, reads them back, and builds the dialog only
 * on first use, so a test can change files before it opens. Its open and download-again signals
 * are collected into `opened` and `again`. A table-driven test then checks, for each kind of
 * record, which buttons are enabled, what each action says or asks, and which files and records
 * survive. The last test uses the real QtMessageBox, answered from a timer.
 */
#include "app/history_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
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

// This stands in for the dialog's boxes. `inform` records the text and runs `closed` at once, as
// if closed immediately; `askYesNo` records the question and returns `answerYes`, which is No
// unless a test sets it.
class ScriptedMessages : public MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon, bool,
                std::function<void()> closed) override {
        told.push_back(text);
        // `closed` may be empty, so it is called only when set.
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

// Gives the file the modification time `seconds` after the UTC time `utc` ("2026-12-13T07:05:09Z").
bool setModified(const std::string& path, const std::string& utc, qint64 seconds) {
    // The file is opened first because QFile::setFileTime needs an open file. For example, utc
    // "2026-12-13T07:05:09Z" with seconds -5 gives 07:05:04 UTC.
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate).addSecs(seconds),
                            QFileDevice::FileModificationTime);
}

class HistoryDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.file("OSDownload"));
        // "disk image" is 10 bytes, which matches the size 10 stored in m_finished.
        std::ofstream(m_file) << "disk image";
        // As its download left it: last written just before the record was.
        ASSERT_TRUE(setModified(m_file, m_finished.time, -5));
        // Written by the program's own history, then read back as the window does at start.
        DownloadHistory writer(m_fs, m_path);
        // Every open in these tests is asserted false, so false is the no-error result.
        ASSERT_FALSE(writer.open());
        ASSERT_TRUE(writer.append(m_finished));
        ASSERT_TRUE(writer.append(m_failed));
        // m_history is read after both appends, so it holds exactly the two records the dialog
        // lists.
        ASSERT_FALSE(m_history.open());
    }

    // The dialog is built and shown on the first call, after any file changes the test made. Later
    // calls return the same dialog. It is shown so that focus and Tab tests work.
    HistoryDialog& dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<HistoryDialog>(m_history, m_fs, m_messages);
            // Both open signals feed the one list, so tests check file and folder requests by
            // their order.
            const auto open = [this](const std::string& path) { opened.push_back(path); };
            QObject::connect(m_dialog.get(), &HistoryDialog::openFileRequested, open);
            QObject::connect(m_dialog.get(), &HistoryDialog::openFolderRequested, open);
            QObject::connect(m_dialog.get(), &HistoryDialog::downloadAgainRequested,
                             [this](const std::string& entry) { again.push_back(entry); });
            m_dialog->show();
        }
        return *m_dialog;
    }
    // This reads the display role of one cell; it builds the dialog through dialog() if needed.
    QString cell(int row, int column) {
        const QAbstractItemModel* model = dialog().table()->model();
        return model->index(row, column).data().toString();
    }
    // The current index in column 0 picks the record the buttons act on.
    void selectRow(int row) { dialog().table()->setCurrentIndex(dialog().table()->model()->index(row, 0)); }
    // Buttons are found by object name; a missing one fails the test and names the button.
    void click(const char* name) {
        auto* button = dialog().findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        // This is a real mouse click, so a disabled button does nothing.
        QTest::mouseClick(button, Qt::LeftButton);
    }

    testing::TempDir m_dir;
    platform::LinuxFileSystem m_fs;
    // This relies on declaration order: m_dir is declared above, so it exists before m_path and
    // m_file are built from it.
    std::string m_path = m_dir.file("data/history.jsonl");
    std::string m_file = m_dir.file("OSDownload/ubuntu.iso");
    // This is the finished record: 10 bytes, checksum passed, recorded 5 seconds after SetUp's
    // modification time for the file.
    HistoryRecord m_finished{
        "Ubuntu 24.04",         "http://127.0.0.1/u.iso", m_file, 10, ChecksumResult::Passed,
        "2026-12-13T07:05:09Z", JobOutcome::Finished,     ""};
    // This is the failed record: it has no size, and its cause has two lines, "下载失败" then "原因: …".
    HistoryRecord m_failed{"Win 10",
                           "http://127.0.0.1/w.iso",
                           m_dir.file("OSDownload/w.iso"),
                           std::nullopt,
                           ChecksumResult::NotChecked,
                           "2026-12-13T07:06:00Z",
                           JobOutcome::Failed,
                           "Win 10 下载失败,请重试！\r\n原因: 服务器上没有这个文件"};
    // m_history follows m_fs and m_path, which it is built from. m_dialog follows m_history and
    // m_messages, so it is destroyed before them.
    DownloadHistory m_history{m_fs, m_path};
    ScriptedMessages m_messages;
    std::unique_ptr<HistoryDialog> m_dialog;
    std::vector<std::string> opened;
    std::vector<std::string> again;
};

// The failed record was appended later with a later time, so it is row 0.
TEST_F(HistoryDialogTest, ListsTheRecordsOfTheHistoryFileNewestFirst) {
    ASSERT_EQ(dialog().table()->model()->rowCount(), 2);
    EXPECT_EQ(dialog().windowTitle(), "下载记录");
    EXPECT_EQ(cell(0, 1), "Win 10");
    EXPECT_EQ(cell(0, 2), "失败");
    EXPECT_TRUE(cell(0, 3).contains("服务器上没有这个文件"));
    EXPECT_EQ(cell(1, 1), "Ubuntu 24.04");
    EXPECT_EQ(cell(1, 2), "完成，校验无误");
    EXPECT_EQ(cell(1, 4).toStdString(), m_file);
    // Column 0 holds the record's time; it is only checked to be non-empty.
    EXPECT_FALSE(cell(1, 0).isEmpty());
}

TEST_F(HistoryDialogTest, EveryButtonIsNamedAndFollowsTheTableWithTab) {
    // Each object name is paired with its accessible name, in the Tab order that follows the
    // table.
    const std::pair<const char*, const char*> buttons[] = {{"openFileButton", "打开"},
                                                           {"openFolderButton", "打开所在目录"},
                                                           {"downloadAgainButton", "重新下载"},
                                                           {"deleteFileButton", "删除文件"}};
    selectRow(1);  // the finished download: every button but the partial's is offered
    dialog().activateWindow();
    // Focus moves by Tab only in an active window, so the test waits for the dialog to become
    // active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog()));
    dialog().table()->setFocus();
    for (const auto& [name, text] : buttons) {
        auto* button = dialog().findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(text)) << name;
        // Each Tab from the current focus must land on the next button in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), button) << name;
    }
    EXPECT_EQ(dialog().table()->accessibleName(), QStringLiteral("下载记录"));
    auto* partial = dialog().findChild<QPushButton*>(QStringLiteral("deletePartialButton"));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->accessibleName(), QStringLiteral("删除未完成的文件"));
    EXPECT_FALSE(partial->accessibleDescription().isEmpty());
    // It follows 删除文件 when it is offered: a failed download that left its partial.
    std::ofstream(m_failed.filePath + ".part") << "part";
    // Row 0 is the failed record with a .part beside it. Its Tab order skips the open and
    // delete-file buttons, so focus goes folder, again, partial.
    selectRow(0);
    dialog().table()->setFocus();
    for (const char* name : {"openFolderButton", "downloadAgainButton", "deletePartialButton"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
}

TEST_F(HistoryDialogTest, OpenOpenFolderAndDownloadAgainActOnTheChosenRecord) {
    selectRow(1);
    // Open-folder requests the folder that holds the recorded file, not the file itself.
    click("openFileButton");
    click("openFolderButton");
    EXPECT_EQ(opened, (std::vector<std::string>{m_file, m_dir.file("OSDownload")}));
    click("downloadAgainButton");
    // Download-again emits the record's entry name, not its path.
    EXPECT_EQ(again, std::vector<std::string>{"Ubuntu 24.04"});
    // Actions that succeed show no message.
    EXPECT_TRUE(m_messages.told.empty());
}

TEST_F(HistoryDialogTest, OpeningAFileThatIsGoneSaysSo) {
    // The file is removed before the dialog is first built.
    std::filesystem::remove(m_file);
    selectRow(1);
    click("openFileButton");
    // The message replaces the open request.
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(m_messages.told.size(), 1u);
    EXPECT_NE(m_messages.told[0].find("文件已不存在"), std::string::npos);
}

TEST_F(HistoryDialogTest, DeleteFileAsksFirstThenRemovesTheFileAndItsRecord) {
    selectRow(1);
    click("deleteFileButton");  // answered No
    ASSERT_EQ(m_messages.asked.size(), 1u);
    // The question names the file by its full path.
    EXPECT_NE(m_messages.asked[0].find(m_file), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_file));
    // Answering No leaves both the file and its row.
    EXPECT_EQ(dialog().table()->model()->rowCount(), 2);

    m_messages.answerYes = true;
    click("deleteFileButton");
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(dialog().table()->model()->rowCount(), 1);
    // The file on disk no longer holds the record: a restart reads one record.
    DownloadHistory reread(m_fs, m_path);
    ASSERT_FALSE(reread.open());
    // Only the failed record is left, compared field by field.
    EXPECT_EQ(reread.records(), std::vector<HistoryRecord>{m_failed});
}

// What the dialog offers for each kind of record and what its deletes remove, on real files. Every
// record names NAME; beside it lie NAME.part and its control file, as a failed or cancelled
// attempt leaves them. For the failed and the cancelled record NAME is the complete file of an
// earlier download: it must survive whatever is asked.
TEST(HistoryDialogRecordsTest, OnlyWhatTheRecordedDownloadMadeIsOpenedOrDeleted) {
    const std::string time = "2026-12-13T07:05:09Z";
    const std::string complete = "complete disk image";  // 19 bytes
    // Nothing means the action goes ahead; Changed and Gone mean the dialog explains why not.
    enum Told { Nothing, Changed, Gone };
    // In each case NAME's content and age are set against one record, and the expected buttons,
    // messages and leftovers are listed.
    const struct Case {
        const char* name;
        JobOutcome outcome;
        std::optional<std::uint64_t> recordedSize;
        std::optional<std::string> file;  // NAME's bytes; none: NAME is gone
        qint64 writtenAfterRecord;        // seconds NAME was last written after the record
        // Offered (enabled) for the record.
        bool open, deleteFile, deletePartial;
        Told told;  // what 打开 and 删除文件 say instead of acting
        bool nameRemains, partialRemains;
    } cases[] = {
        {"failed", JobOutcome::Failed, 19, complete, -600, false, false, true, Nothing, true, false},
        {"cancelled", JobOutcome::Cancelled, std::nullopt, complete, -600, false, false, true, Nothing, true,
         false},
        {"finished, unchanged", JobOutcome::Finished, 19, complete, -2, true, true, false, Nothing, false,
         true},
        {"finished, size changed", JobOutcome::Finished, 19, complete + " and more", -2, true, true, false,
         Changed, true, true},
        {"finished, rewritten since", JobOutcome::Finished, 19, complete, 3600, true, true, false, Changed,
         true, true},
        {"finished, file gone", JobOutcome::Finished, 19, std::nullopt, 0, true, true, false, Gone, false,
         true},
    };
    // Each case gets its own folder, file system, history and dialog, so no case sees another's
    // files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        platform::LinuxFileSystem fs;
        const std::string name = dir.file("image.iso");
        const std::string partial = name + ".part";
        // When `file` is empty, NAME is never made, which gives the "file gone" case.
        if (c.file) {
            std::ofstream(name, std::ios::binary) << *c.file;
            // writtenAfterRecord -600 makes NAME ten minutes older than the record and -2 makes it
            // just older. 3600 makes it an hour newer, which is the "rewritten since" case.
            ASSERT_TRUE(setModified(name, time, c.writtenAfterRecord));
        }
        // Every case has a 6-byte partial and its .aria2 control file beside NAME.
        std::ofstream(partial, std::ios::binary) << "comple";
        std::ofstream(partial + ".aria2", std::ios::binary) << "control";
        const HistoryRecord record{"Image",
                                   "http://127.0.0.1/image.iso",
                                   name,
                                   c.recordedSize,
                                   ChecksumResult::NotChecked,
                                   time,
                                   c.outcome,
                                   ""};
        const std::string historyPath = dir.file("history.jsonl");
        {
            // The writer is in its own scope, so it is gone before `history` reads the file.
            DownloadHistory writer(fs, historyPath);
            ASSERT_FALSE(writer.open());
            ASSERT_TRUE(writer.append(record));
        }
        DownloadHistory history(fs, historyPath);
        ASSERT_FALSE(history.open());
        ScriptedMessages messages;
        // Every question is answered Yes, so only the dialog's own checks stop a delete.
        messages.answerYes = true;
        HistoryDialog dialog(history, fs, messages);
        std::vector<std::string> opened;
        std::vector<std::string> partialsDeleted;
        QObject::connect(&dialog, &HistoryDialog::openFileRequested,
                         [&](const std::string& path) { opened.push_back(path); });
        QObject::connect(&dialog, &HistoryDialog::partialDeleted,
                         [&](const std::string& target) { partialsDeleted.push_back(target); });
        dialog.show();
        const auto button = [&](const char* objectName) {
            return dialog.findChild<QPushButton*>(QString::fromUtf8(objectName));
        };
        EXPECT_EQ(button("openFileButton")->isEnabled(), c.open);
        EXPECT_EQ(button("deleteFileButton")->isEnabled(), c.deleteFile);
        EXPECT_EQ(button("deletePartialButton")->isEnabled(), c.deletePartial);

        // Each action as its button does it, also where the button is not offered (a key or an
        // assistive tool could still reach it): nothing the record did not make is touched.
        dialog.openCurrent();
        dialog.deleteCurrentFile();
        dialog.deleteCurrentPartial();

        // NAME must keep its bytes when the dialog refused with a message, or when the record is
        // not a finished download.
        const bool nameUntouched = c.told != Nothing || c.outcome != JobOutcome::Finished;
        // The open request goes out only when open is enabled and there is nothing to say instead.
        EXPECT_EQ(opened,
                  c.open && c.told == Nothing ? std::vector<std::string>{name} : std::vector<std::string>{});
        const char* expectedWords = c.told == Changed ? "已被改动"
                                    : c.told == Gone  ? "文件已不存在"
                                                      : nullptr;
        if (expectedWords != nullptr) {
            // The open action and the delete-file action each give one message, and both name the
            // file.
            ASSERT_EQ(messages.told.size(), 2u) << "打开 and 删除文件 each say why not";
            for (const std::string& told : messages.told) {
                EXPECT_NE(told.find(expectedWords), std::string::npos) << told;
                EXPECT_NE(told.find(name), std::string::npos) << told;
            }
        } else {
            EXPECT_TRUE(messages.told.empty()) << messages.told.front();
        }
        // Only an unchanged finished file, or a partial, is asked about, each by its own name.
        std::vector<std::string> expectedQuestions;
        // The delete-file question is asked only when the file is unchanged. A changed or missing
        // file gets a message instead.
        if (c.deleteFile && c.told == Nothing) expectedQuestions.push_back("是否删除文件 " + name + " ？");
        if (c.deletePartial) expectedQuestions.push_back("是否删除未完成的文件 " + partial + " ？");
        EXPECT_EQ(messages.asked, expectedQuestions);

        EXPECT_EQ(std::filesystem::exists(name), c.nameRemains);
        // Bytes are compared only when NAME existed, remains, and should be untouched.
        if (c.nameRemains && nameUntouched && c.file) {
            std::ifstream in(name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.file);
        }
        EXPECT_EQ(std::filesystem::exists(partial), c.partialRemains);
        EXPECT_EQ(std::filesystem::exists(partial + ".aria2"), c.partialRemains);
        // partialDeleted carries the target NAME, not the .part path.
        EXPECT_EQ(partialsDeleted,
                  c.partialRemains ? std::vector<std::string>{} : std::vector<std::string>{name});
        // A deleted file takes its record with it; a deleted partial leaves the failure's record.
        DownloadHistory reread(fs, historyPath);
        ASSERT_FALSE(reread.open());
        // Only "finished, unchanged" loses its record here. It is the only case where a finished
        // record's existing file was deleted: "size changed" and "rewritten since" keep NAME, and
        // "file gone" had none.
        EXPECT_EQ(reread.records().size(),
                  c.outcome == JobOutcome::Finished && !c.nameRemains && c.file ? 0u : 1u);
    }
}

}  // namespace
}  // namespace ovelin::app

namespace ovelin::app {
namespace {

// The cause column shows the short cause, the whole message in its tooltip and accessible
// description; the size column the file's size, or "已不存在" once the file is gone.
TEST_F(HistoryDialogTest, CauseIsShortSizeIsReadableAndAGoneFileIsSaidSo) {
    // The columns are 0 time, 1 name, 2 outcome, 3 cause, 4 path and 5 size.
    const QAbstractItemModel* model = dialog().table()->model();
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("大小"));
    // Row 0 shows only the short reason from the failed record's cause. The tooltip and the
    // accessible description carry the whole two-line message.
    EXPECT_EQ(cell(0, 3), QStringLiteral("服务器上没有这个文件"));
    for (int role : {int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole)}) {
        EXPECT_EQ(model->index(0, 3).data(role).toString().toStdString(), m_failed.cause) << role;
    }
    // The 10-byte file is shown as "10 B".
    EXPECT_EQ(cell(1, 5), QStringLiteral("10 B"));
    EXPECT_EQ(cell(0, 5), QString()) << "a failed download has no size";
    std::filesystem::remove(m_file);
    // The cell changes once the file is removed, with no refresh of the dialog.
    EXPECT_EQ(cell(1, 5), QStringLiteral("已不存在"));
}

// The question before deleting a file has 否 as its default: Enter keeps the file.
TEST_F(HistoryDialogTest, TheDeleteQuestionDefaultsToNo) {
    // This is the real QtMessageBox, not the scripted one, so an actual modal box opens.
    QtMessageBox boxes;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The timer can live on the stack because askYesNo blocks until the box is answered, all
    // within this scope.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll.stop();
        // The default is read before Return is pressed, and Return presses that default. The false
        // result and the No default therefore confirm each other.
        defaultButton = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(20);
    EXPECT_FALSE(boxes.askYesNo(nullptr, "是否删除文件 x ？"));
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

}  // namespace
}  // namespace ovelin::app
