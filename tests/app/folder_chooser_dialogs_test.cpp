// The folder choice's dialogs on Qt, answered the way a user would: the dialog that opens is
// inspected and then answered from a timer while it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/qt_folder_chooser_ui.h"
#include "tests/support/temp_dir.h"

namespace ovelin::app {
namespace {

using Icon = storage::FolderChooserUi::Icon;

// Runs `answer` on the first modal window that opens.
void whenModalOpens(std::function<void(QWidget*)> answer) {
    // The timer is made on the heap and removes itself with deleteLater, so it lives past this
    // function. It keeps polling while the blocking dialog call that follows runs its own event
    // loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        // The timer polls every 20 ms because the modal does not exist yet. It opens only later,
        // inside a blocking call made after this function returns.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer is stopped before `answer` runs, so a later tick cannot answer a second
            // time while the modal is closing.
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start(20);
}

// The folder dialog is answered twice: first by accepting a shown folder, then by rejecting it.
TEST(FolderChooserDialogs, FolderDialogShowsFoldersOnlyAndReturnsTheChoice) {
    testing::TempDir dir;
    // The folder name is not ASCII, so the test also checks that the chosen path keeps its UTF-8
    // name on the way back.
    QDir().mkpath(QString::fromStdString(dir.file("镜像")));
    QWidget owner;
    QtFolderChooserUi ui(&owner);

    QString title;
    bool foldersOnly = false;
    whenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        foldersOnly =
            dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
        // A folders-only dialog accepts the folder it shows (nothing typed, nothing listed yet).
        dialog->setDirectory(QString::fromStdString(dir.file("镜像")));
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::string chosen = ui.BrowseForFolder("请选择保存目录:");
    EXPECT_EQ(title, QStringLiteral("请选择保存目录:"));
    EXPECT_TRUE(foldersOnly);
    EXPECT_EQ(chosen, dir.file("镜像"));

    // A rejected dialog gives the empty string as its "no choice" result.
    whenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(ui.BrowseForFolder("请选择保存目录:"), "");
}

// This holds what the answered message box showed, copied out before the box closes.
struct Seen {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool topMost = false;
};

// Records the message box that opens and presses `press`.
void answerBox(Seen& seen, QMessageBox::StandardButton press) {
    // `seen` is captured by reference, so it must outlive the dialog call it answers. `press` is
    // copied.
    whenModalOpens([&seen, press](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // The whole struct is overwritten for each box, so each answerBox replaces what the
        // previous one recorded.
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        box->button(press)->click();
    });
}

TEST(FolderChooserDialogs, QuestionAndMessageCarryTheirTextIconButtonsAndTopMost) {
    QWidget owner;
    QtFolderChooserUi ui(&owner);
    const std::string question = "您选择将镜像保存到U盘,是否确认选择？";

    Seen seen;
    answerBox(seen, QMessageBox::Yes);
    // The test expects Icon::Exclamation to show as QMessageBox::Warning, and the last argument
    // `true` to set the stay-on-top flag.
    EXPECT_TRUE(ui.AskYesNo(question, "提示", Icon::Exclamation, true));
    EXPECT_EQ(seen.text.toStdString(), question);
    EXPECT_EQ(seen.title, QStringLiteral("提示"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(seen.topMost);

    answerBox(seen, QMessageBox::No);
    // Only the answer is checked here; `seen` is overwritten again with the same box.
    EXPECT_FALSE(ui.AskYesNo(question, "提示", Icon::Exclamation, true));

    // ShowMessage is answered with Ok, its only button, which the test checks right after.
    answerBox(seen, QMessageBox::Ok);
    ui.ShowMessage("无法写入数据,请重新选择！", "提示", Icon::Error, true);
    EXPECT_EQ(seen.text, QStringLiteral("无法写入数据,请重新选择！"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(seen.topMost);
}

}  // namespace
}  // namespace ovelin::app
