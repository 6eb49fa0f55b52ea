// The window on a desktop: "打开下载目录", the application icon, Qt's Chinese texts, the folder
// dialog's start and the check list's rows.
#include "app/desktop_integration.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/qt_folder_chooser_ui.h"
#include "tests/support/temp_dir.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;

// Looks for an action in the window's menu whose text matches exactly and returns the first one
// found, or nullptr when no action matches, so callers can assert with their own message.
QAction* menuAction(MainWindow& window, const QString& text) {
    for (QAction* action : window.menu()->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// The message box the window shows (window-modal: it is open as soon as it is shown).
QMessageBox* shownMessageBox() {
    // Only a visible box counts, so a box that an earlier step closed is not found again; the
    // first visible QMessageBox among the top-level widgets is returned.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// Builds a whole Application on temporary folders with a fake mount table and a recording opener.
// SetUp returns only once loading has finished, so each test starts with a ready window.
class OpenDownloadFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // Created before the Application is built, so setup.programDirectory names a folder that
        // exists.
        fs::create_directories(m_dir.file("program"));
        ::setenv("XDG_CACHE_HOME", m_dir.file("cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
        ::setenv("XDG_DOWNLOAD_DIR", m_dir.file("Downloads").c_str(), 1);
        // A catalogue with a config section and one type but no entries, enough for loading to
        // finish.
        std::ofstream(m_dir.file("catalogue.ini")) << "[Config]\nstate=1\n[Type]\n1=A\n";
        // Only the system drive, which is never probed: no drive of this machine is touched.
        std::ofstream(m_dir.file("mountinfo")) << "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
        Application::Setup setup;
        setup.programDirectory = m_dir.file("program");
        setup.mountTable = m_dir.file("mountinfo");
        setup.sysRoot = m_dir.file("sys");
        setup.supply.catalogue = m_dir.file("catalogue.ini");
        // Records each folder it is handed and reports m_openerWorks. A test makes opening fail by
        // setting that flag to false before calling open().
        setup.openFolder = [this](const std::string& folder) {
            m_opened.push_back(folder);
            return m_openerWorks;
        };
        m_app = std::make_unique<Application>(std::move(setup));
        m_app->start();
        QElapsedTimer clock;
        clock.start();
        // Pumps events in 20 ms slices for at most 60 s. The assertion after the loop then fails
        // SetUp instead of letting a test run on a window that is still loading.
        while (m_app->loading() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(m_app->loading());
    }
    // Destroys the application explicitly, before the fixture's own members go away.
    void TearDown() override { m_app.reset(); }

    // Triggers the menu entry the way a click would. A fatal assertion here ends only this helper,
    // not the calling test.
    void open() {
        QAction* action = menuAction(m_app->window(), QStringLiteral("打开下载目录"));
        ASSERT_NE(action, nullptr) << "the menu has no \"打开下载目录\"";
        action->trigger();
    }

    testing::TempDir m_dir;
    std::unique_ptr<Application> m_app;
    std::vector<std::string> m_opened;
    bool m_openerWorks = true;
};

TEST_F(OpenDownloadFolder, CreatesTheCurrentFolderAndHandsItToTheOpener) {
    // A path with a space and Chinese characters that does not exist yet; the checks below show
    // that it was created before it was handed over.
    const std::string folder = m_dir.file("下载 目录/OSDownload");
    m_app->state().DownloadDir.set(folder);
    open();
    // Exactly one call to the opener, carrying the exact path that was set.
    ASSERT_EQ(m_opened, std::vector<std::string>{folder});
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(shownMessageBox(), nullptr) << "no message when the folder opened";

    // Nothing could open it: the user is told so.
    m_openerWorks = false;
    // This second open() also reaches the opener, which now returns false, so the window has to
    // report the failure itself.
    open();
    QMessageBox* box = shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    EXPECT_TRUE(box->text().contains(QString::fromStdString(folder))) << box->text().toStdString();
    box->close();
}

TEST_F(OpenDownloadFolder, AFolderThatCannotBeCreatedIsNamedInAMessage) {
    std::ofstream(m_dir.file("a-file")) << "x";
    // A path below a regular file cannot be created, so this case stops before the opener is ever
    // reached.
    const std::string folder = m_dir.file("a-file/OSDownload");  // below a file: cannot exist
    m_app->state().DownloadDir.set(folder);
    open();
    QMessageBox* box = shownMessageBox();
    ASSERT_NE(box, nullptr);
    // Creation failed, so the opener must not have been called at all.
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("无法创建下载目录："))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QString::fromStdString(folder)));
    box->close();
}

TEST_F(OpenDownloadFolder, TheWindowCarriesTheApplicationIcon) {
    const QIcon icon = m_app->window().windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon is rendered at 64×64 and converted to ARGB32 so that pixelColor reads comparable
    // channels. The edge probe lands at (8, 32) and the white probe at (32, 21).
    const QImage picture = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    // The program's blue fills the middle of the left edge, the arrow in the middle is white.
    const QColor edge = picture.pixelColor(picture.width() / 8, picture.height() / 2);
    EXPECT_TRUE(edge.blue() > 200 && edge.red() < 100)
        << "not the program's blue: " << edge.name().toStdString();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 3), QColor(Qt::white));
}

TEST(QtTranslations, StandardButtonsSpeakChinese) {
    // Fails with a hint about the missing package when no Qt translation could be installed; the
    // button texts below depend on it.
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()))
        << "Qt's Chinese translations (qt6-translations-l10n) are not installed";
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

// The folder dialog opens at the desktop folder, else at home, with nothing preselected; never in
// the program's working folder.
TEST(FolderDialogStart, DesktopElseHomeNeverTheWorkingFolder) {
    // A temporary HOME lets the test control whether a Desktop folder exists. The real value is
    // saved first and restored at the end.
    testing::TempDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    QWidget owner;
    QtFolderChooserUi ui(&owner);
    // BrowseForFolder runs the dialog's modal loop. A 20 ms timer fires inside that loop, reads
    // the folder the dialog shows and whether the file-name field is empty, then rejects the
    // dialog so that BrowseForFolder returns.
    const auto shownFolder = [&ui] {
        QString shown;
        bool nothingTyped = false;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &shown, &nothingTyped] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            poll->stop();
            poll->deleteLater();
            shown = dialog->directory().absolutePath();
            const auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // This stays false when no field of that name is found, so a missing field fails the
            // check just as typed text would.
            nothingTyped = typed != nullptr && typed->text().isEmpty();
            dialog->reject();
        });
        poll->start(20);
        ui.BrowseForFolder("请选择保存目录:");
        EXPECT_TRUE(nothingTyped);
        return shown.toStdString();
    };
    // The first call has no Desktop folder and expects home. After Desktop is created, the next
    // call expects it. The third call only rules out the working folder.
    EXPECT_EQ(shownFolder(), home.path());
    fs::create_directories(home.file("Desktop"));
    EXPECT_EQ(shownFolder(), home.file("Desktop"));
    EXPECT_NE(shownFolder(), QDir::currentPath().toStdString());
    qputenv("HOME", savedHome);
}

TEST(CheckList, RowsAreAsTallAsTheImageList) {
    AppState state;
    testing::TempDir dir;
    MainWindow window(state, dir.file("config.ini"));
    // Mode 2 is the one whose check list checkList() returns, as in the notifier test's UIType=2.
    window.ApplyMode(2);
    window.show();
    // Row heights are measured only after the window is exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeWidget* list = window.checkList();
    for (const QString& name : {QStringLiteral("短名"), QStringLiteral("Another")}) {
        auto* item = new QTreeWidgetItem(list);  // no picture: the row keeps the image list's height
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, name);
    }
    for (int row = 0; row < 2; ++row) {
        // Each row must be at least 32 pixels tall; the row index is printed on failure.
        EXPECT_GE(list->visualItemRect(list->topLevelItem(row)).height(), 32) << row;
    }
}

}  // namespace
}  // namespace ovelin::app

namespace ovelin::app {
namespace {

// The desktop's own opener: one that cannot open the folder (here: no opener at all on this
// machine's path, as without a file manager) is told in a message naming the folder.
TEST_F(OpenDownloadFolder, AFailingDesktopOpenerIsTold) {
    // Replaces the fixture's application with one that has no openFolder callback. The opener is
    // instead a path that does not exist, so the desktop's own opener path is exercised and fails.
    m_app.reset();
    Application::Setup setup;
    setup.programDirectory = m_dir.file("program");
    setup.mountTable = m_dir.file("mountinfo");
    setup.sysRoot = m_dir.file("sys");
    setup.supply.catalogue = m_dir.file("catalogue.ini");
    setup.opener = m_dir.file("no-such-opener");
    m_app = std::make_unique<Application>(std::move(setup));
    m_app->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_app->loading(); }, 60000));
    const std::string folder = m_dir.file("OSDownload");
    m_app->state().DownloadDir.set(folder);
    open();
    QMessageBox* box = nullptr;
    // Unlike the tests above, the message box is polled for up to 30 s, which allows it to appear
    // after open() has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shownMessageBox()) != nullptr; }, 30000));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("无法打开下载目录："))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QString::fromStdString(folder))) << box->text().toStdString();
    box->close();
}

}  // namespace
}  // namespace ovelin::app
