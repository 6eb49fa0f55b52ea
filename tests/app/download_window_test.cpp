// The window while downloads run: browsing and queueing, the queue on the download page, pause
// and resume, outcomes in the notice bar, retry, the "已下载" mark and the unfinished downloads
// offered at start. Real program (Application), real aria2, the real test server.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/application.h"
#include "app/download_page.h"
#include "app/main_window.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_system_info.h"
#include "tests/support/coreutils_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "ui/control_role.h"
#include "ui/icon_grid.h"
#include "ui/notice_bar.h"
#include "ui/picture_button.h"

namespace ovelin::app {
namespace {

namespace fs = std::filesystem;
using ui::ControlRole;

constexpr int kLong = 120000;  // generous: aria2 on a busy machine

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers the modal boxes the program asks while a test runs: writes down each one's text,
// buttons and default button, and presses the button named `press` (the default when empty).
class ModalAnswerer {
  public:
    explicit ModalAnswerer(QString press = {}) : m_press(std::move(press)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            texts.append(box->text());
            QStringList names;
            for (QAbstractButton* button : box->buttons()) names.append(button->text());
            buttons.append(names);
            defaults.append(box->defaultButton() != nullptr ? box->defaultButton()->text() : QString());
            QAbstractButton* chosen =
                m_press.isEmpty() ? box->defaultButton() : box->findChild<QPushButton*>(m_press);
            if (chosen != nullptr) chosen->click();
        });
        m_timer.start(20);
    }
    QStringList texts;
    QList<QStringList> buttons;
    QStringList defaults;

  private:
    QString m_press;
    QTimer m_timer;
};

// One program on private folders (work folder, settings, data folder, downloads) with a catalogue
// of three entries, Alpha (slow, 6 MiB), Beta and Gamma (small), served by the test server.
class DownloadWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", m_dir.file("cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("XDG_DOWNLOAD_DIR", m_downloads.c_str(), 1);
        fs::create_directories(m_downloads);
        writeFile(m_dir.file("mountinfo"), "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n");
        platform::LinuxSystemInfo system;
        platform::FileSettingsStore settings(system);
        ASSERT_TRUE(settings.write("SOFTWARE\\VekKwu", "VekPath", m_downloads));
        // An opener that writes down what it was asked to open.
        writeFile(m_opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_opened + "'\n");
        fs::permissions(m_opener, fs::perms::owner_all);
    }

    void TearDown() override { m_app.reset(); }

    std::string entry(const std::string& name, const std::string& file, const std::string& query,
                      const std::string& extra = {}) {
        return "[" + name + "]\nType=镜像\nSoftUrl=" + m_server.url(file + query) + "\nFile=" + file + "\n" +
               extra;
    }
    void serveCatalogue(const std::string& alphaQuery = "?rate=600000", const std::string& alphaExtra = {}) {
        writeFile(m_server.root() + "/Soft.html", "[Config]\nstate=1\n[Type]\n1=镜像\n" +
                                                      entry("Alpha", "alpha.bin", alphaQuery, alphaExtra) +
                                                      entry("Beta", "beta.bin", "") +
                                                      entry("Gamma", "gamma.bin", ""));
    }

    void start() {
        Application::Setup setup;
        setup.programDirectory = m_dir.file("program");
        setup.supply.catalogue = m_server.url("Soft.html");
        setup.mountTable = m_dir.file("mountinfo");
        setup.sysRoot = m_dir.file("sys");
        setup.opener = m_opener;
        setup.dataFolder = m_dir.file("data");
        m_app = std::make_unique<Application>(std::move(setup));
        m_app->start();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_app->loading() && tiles() == 3; }, kLong))
            << "the catalogue did not load";
    }

    MainWindow& window() { return m_app->window(); }
    int tiles() { return m_app->state().Grid.tileCount(); }
    int page() { return window().tabs()->currentIndex(); }
    // A tile's "下载软件", as its button's click or Enter on the tile does.
    void download(int tile) { ASSERT_TRUE(m_app->state().Grid.ClickButton(tile)); }
    QStringList waiting() {
        QStringList names;
        for (int i = 0; i < window().waitingList()->count(); ++i)
            names.append(window().waitingList()->item(i)->text());
        return names;
    }
    ui::NoticeBar& notice() { return *window().noticeBar(); }
    bool noticeShows(const QString& text) {
        return notice().isVisible() && notice().textLabel()->text() == text;
    }
    QMessageBox* shownBox() {
        for (QMessageBox* box : window().findChildren<QMessageBox*>()) {
            if (box->isVisible()) return box;
        }
        return nullptr;
    }
    // The percentage the download page shows.
    int percentShown() {
        const auto* label = window().findChild<QLabel*>(QStringLiteral("透明标签21"));
        return label != nullptr ? label->text().chopped(1).toInt() : 0;
    }
    DownloadPage& downloadPage() { return window().downloadPage(); }
    QString timeLeftShown() { return window().timeLeftLabel()->text(); }
    // Alpha can pause, with enough downloaded that its partial is continued afterwards (aria2 keeps
    // whole pieces of 1 MiB; as the pause test above, well past that).
    bool alphaUnderWay() { return percentShown() >= 70 && window().pauseButton()->isEnabled(); }
    bool downloaded(const std::string& file) {
        return fs::exists(m_downloads + "/" + file) &&
               readFile(m_downloads + "/" + file) == readFile(m_server.root() + "/" + file);
    }
    // Index of the first request line starting with `start`, or -1.
    int requestIndex(const std::string& start) {
        const std::vector<std::string> requests = m_server.requests();
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].starts_with(start)) return static_cast<int>(i);
        }
        return -1;
    }

    // Since request `before`, aria2 asked for alpha.bin from past its start: a kept partial was
    // continued, not begun again.
    bool continuedSince(std::size_t before) {
        const std::vector<std::uint64_t> starts = m_server.rangeStarts(before, "/alpha.bin");
        return std::any_of(starts.begin(), starts.end(), [](std::uint64_t from) { return from > 0; });
    }
    std::string requestLog() {
        std::string log;
        for (const std::string& line : m_server.requests()) log += line + "\n";
        return log;
    }

    testing::TempDir m_dir;
    std::string m_downloads = m_dir.file("downloads");
    std::string m_opener = m_dir.file("opener.sh");
    std::string m_opened = m_dir.file("opened.txt");
    testing::TestServer m_server{std::string(), {"alpha.bin:6M", "beta.bin:200K", "gamma.bin:200K"}};
    std::unique_ptr<Application> m_app;
};

// While Alpha downloads, the catalogue page shows again ("返回列表"), the menu opens, Beta
// and Gamma (and Beta again) join the queue once each, the download page shows the position and
// the waiting entries, and Delete takes Beta out: Alpha, then Gamma are downloaded, Beta never.
TEST_F(DownloadWindowTest, BrowsingWhileDownloadingQueuesEntriesInOrderAndRemovesWaitingOnes) {
    serveCatalogue();
    start();
    download(0);
    ASSERT_EQ(page(), 1);
    QTest::mouseClick(window().backToListButton(), Qt::LeftButton);
    ASSERT_EQ(page(), 0);
    window().OnMenuButtonClicked();
    EXPECT_TRUE(window().menu()->isVisible());
    window().menu()->close();
    download(1);
    download(2);
    download(1);
    EXPECT_EQ(page(), 0);  // the user keeps browsing
    EXPECT_EQ(waiting(), (QStringList{"Beta", "Gamma"}));
    EXPECT_EQ(window().findChild<QLabel*>("queuePositionLabel")->text(), QStringLiteral("第 1 个,共 3 个"));

    // The download page from its tab header.
    QTabBar* headers = window().tabs()->tabBar();
    QTest::mouseClick(headers, Qt::LeftButton, {}, headers->tabRect(1).center());
    ASSERT_EQ(page(), 1);
    window().waitingList()->setCurrentRow(0);
    window().waitingList()->setFocus();
    QTest::keyClick(window().waitingList(), Qt::Key_Delete);
    EXPECT_EQ(waiting(), QStringList{"Gamma"});

    // The notices "已加入下载队列" came before; the request's end is its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return noticeShows(QStringLiteral("下载完成！")) || shownBox() != nullptr; }, kLong));
    EXPECT_EQ(readFile(m_downloads + "/alpha.bin"), readFile(m_server.root() + "/alpha.bin"));
    EXPECT_EQ(readFile(m_downloads + "/gamma.bin"), readFile(m_server.root() + "/gamma.bin"));
    EXPECT_FALSE(fs::exists(m_downloads + "/beta.bin"));
    EXPECT_EQ(requestIndex("GET /beta.bin"), -1);
    ASSERT_GE(requestIndex("GET /gamma.bin"), 0);
    EXPECT_LT(requestIndex("GET /alpha.bin"), requestIndex("GET /gamma.bin"));
    EXPECT_TRUE(waiting().isEmpty());
}

// "暂停" stops aria2 and keeps the job; "继续" continues its partial with a range request.
TEST_F(DownloadWindowTest, PauseAndResumeButtonsDriveTheQueue) {
    serveCatalogue("?rate=1000000&validators=1");
    start();
    download(0);
    QPushButton* pause = window().pauseButton();
    // aria2 keeps whole pieces of 1 MiB: with more than that, a continuation shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return percentShown() >= 70 && pause->isEnabled(); }, kLong));
    EXPECT_EQ(pause->text(), QStringLiteral("暂停"));
    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause->text() == QStringLiteral("继续") && pause->isEnabled(); },
                                kLong));
    EXPECT_EQ(page(), 1);  // the request waits, paused
    EXPECT_FALSE(fs::exists(m_downloads + "/alpha.bin"));
    const std::size_t before = m_server.requests().size();

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(pause->text(), QStringLiteral("暂停"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return notice().isVisible() || shownBox() != nullptr; }, kLong));
    EXPECT_EQ(readFile(m_downloads + "/alpha.bin"), readFile(m_server.root() + "/alpha.bin"));
    EXPECT_TRUE(continuedSince(before)) << requestLog();
}

// A success while the window is active is a notice in the window, not a box: it names the file's
// folder for "打开所在目录" (which the opener gets) and closes with Esc.
TEST_F(DownloadWindowTest, SuccessShowsANoticeWhoseOpenFolderCallsTheOpener) {
    serveCatalogue();
    start();
    download(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return noticeShows(QStringLiteral("Beta 下载完成！")); }, kLong));
    EXPECT_EQ(shownBox(), nullptr);
    auto* openFolder = notice().findChild<QPushButton*>("openFolderButton");
    ASSERT_NE(openFolder, nullptr);
    ASSERT_NE(notice().findChild<QPushButton*>("openFileButton"), nullptr);
    QTest::mouseClick(openFolder, Qt::LeftButton);
    EXPECT_FALSE(notice().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return readFile(m_opened).ends_with("\n"); }, kLong));
    const std::string opened = readFile(m_opened);
    EXPECT_TRUE(fs::equivalent(opened.substr(0, opened.size() - 1), m_downloads)) << opened;

    download(2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return noticeShows(QStringLiteral("Gamma 下载完成！")); }, kLong));
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(notice().isVisible());
}

// A failed job's message offers "重试", which runs the same job again.
TEST_F(DownloadWindowTest, RetryRerunsTheFailedJob) {
    serveCatalogue();
    fs::rename(m_server.root() + "/beta.bin", m_dir.file("beta.bin"));  // 404 first
    start();
    download(1);
    QMessageBox* failed = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (failed = shownBox()) != nullptr; }, kLong));
    auto* retry = failed->findChild<QPushButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    fs::rename(m_dir.file("beta.bin"), m_server.root() + "/beta.bin");
    QTest::mouseClick(retry, Qt::LeftButton);
    // The outcome: a notice when the window is active again, else a box (whichever the platform
    // makes of the closed message's activation).
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            QMessageBox* box = shownBox();
            return noticeShows(QStringLiteral("Beta 下载完成！")) ||
                   (box != nullptr && box->text() == QStringLiteral("Beta 下载完成！"));
        },
        kLong))
        << requestLog();
    EXPECT_EQ(readFile(m_downloads + "/beta.bin"), readFile(m_server.root() + "/beta.bin"));
}

// A verified download marks its tile "已下载", also for assistive tools; the others stay unmarked.
TEST_F(DownloadWindowTest, AVerifiedDownloadMarksItsTile) {
    serveCatalogue("",
                   "SHA256=" + testing::CoreutilsDigest("sha256sum", m_server.root() + "/alpha.bin") + "\n");
    start();
    EXPECT_FALSE(m_app->state().Grid.GetTile(0).downloaded);
    download(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_app->state().Grid.GetTile(0).downloaded; }, kLong));
    EXPECT_FALSE(m_app->state().Grid.GetTile(1).downloaded);
    QAccessibleInterface* tiles = QAccessible::queryAccessibleInterface(window().tileList());
    EXPECT_TRUE(tiles->child(0)->text(QAccessible::Description).endsWith(QStringLiteral("已下载")));
    EXPECT_FALSE(tiles->child(1)->text(QAccessible::Description).contains(QStringLiteral("已下载")));
}

// A download paused when the program ended is offered once at the next start; "继续下载"
// continues its partial.
TEST_F(DownloadWindowTest, AnUnfinishedDownloadIsOfferedAtTheNextStart) {
    serveCatalogue("?rate=1000000&validators=1");
    start();
    EXPECT_FALSE(notice().isVisible());  // nothing unfinished yet
    download(0);
    QPushButton* pause = window().pauseButton();
    // aria2 keeps whole pieces of 1 MiB: with more than that, a continuation shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return percentShown() >= 70 && pause->isEnabled(); }, kLong));
    QTest::mouseClick(pause, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pause->text() == QStringLiteral("继续") && pause->isEnabled(); },
                                kLong));
    m_app.reset();

    const std::size_t before = m_server.requests().size();
    start();
    ASSERT_TRUE(notice().isVisible());
    EXPECT_TRUE(notice().textLabel()->text().contains(QStringLiteral("Alpha")));
    auto* resume = notice().findChild<QPushButton*>("resumeUnfinishedButton");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->text(), QStringLiteral("继续下载"));
    QTest::mouseClick(resume, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(m_downloads + "/alpha.bin"); }, kLong));
    EXPECT_EQ(readFile(m_downloads + "/alpha.bin"), readFile(m_server.root() + "/alpha.bin"));
    EXPECT_TRUE(continuedSince(before)) << requestLog();
}

// What every added control tells assistive tools, and that each one is on the Tab path.
TEST_F(DownloadWindowTest, EveryAddedControlIsNamedAndReachable) {
    serveCatalogue();
    start();
    download(0);  // the download page with its queue controls
    ASSERT_EQ(page(), 1);
    const struct {
        ControlRole role;
        QString name;
        bool focusable;
    } table[] = {
        {ControlRole::BackToListButton, QStringLiteral("返回列表"), true},
        {ControlRole::PauseButton, QStringLiteral("暂停"), true},
        {ControlRole::WaitingList, QStringLiteral("等待下载"), true},
        {ControlRole::RemoveWaitingButton, QStringLiteral("移出队列"), true},
        {ControlRole::ResumeWaitingButton, QStringLiteral("继续选中的下载"), true},
        {ControlRole::RemoveAllWaitingButton, QStringLiteral("全部移出"), true},
        {ControlRole::MoveUpButton, QStringLiteral("上移"), true},
        {ControlRole::MoveDownButton, QStringLiteral("下移"), true},
        {ControlRole::PauseAllButton, QStringLiteral("全部暂停"), true},
        {ControlRole::ResumeAllButton, QStringLiteral("全部继续"), true},
        {ControlRole::NoticeBar, QStringLiteral("通知"), true},
        {ControlRole::TimeLeftValue, QStringLiteral("剩余时间"), false},
        {ControlRole::QueuePosition, QStringLiteral("队列位置"), false},
    };
    for (const auto& row : table) {
        const std::string_view layout = ui::LayoutName(row.role);
        auto* widget = window().findChild<QWidget*>(
            QString::fromUtf8(layout.data(), static_cast<qsizetype>(layout.size())));
        ASSERT_NE(widget, nullptr) << layout;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        EXPECT_EQ(iface->text(QAccessible::Name), row.name) << layout;
        EXPECT_EQ((widget->focusPolicy() & Qt::TabFocus) != 0, row.focusable) << layout;
    }
    EXPECT_EQ(window().historyAction()->text(), QStringLiteral("下载记录"));
    window().OnCancelDownloadClicked();
}

// A job that fails while others wait holds nothing: the queue goes on without a box, and when it
// ends the failures are told together in the notice bar, which retries them or opens the records.
TEST_F(DownloadWindowTest, AFailureWithEntriesWaitingLetsTheQueueGoOn) {
    serveCatalogue("?rate=2000000");
    fs::rename(m_server.root() + "/beta.bin", m_dir.file("beta.bin"));  // 404 until it comes back
    start();
    download(0);
    download(1);
    EXPECT_EQ(notice().textLabel()->text(), QStringLiteral("已加入下载队列(第 2 个)"));
    download(2);
    EXPECT_EQ(notice().textLabel()->text(), QStringLiteral("已加入下载队列(第 3 个)"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return noticeShows(QStringLiteral("下载结束,有 1 个下载失败：Beta")) || shownBox() != nullptr;
        },
        kLong));
    EXPECT_EQ(shownBox(), nullptr);
    EXPECT_TRUE(downloaded("alpha.bin"));
    EXPECT_TRUE(downloaded("gamma.bin"));
    auto* history = notice().findChild<QPushButton*>("showHistoryButton");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->text(), QStringLiteral("查看下载记录"));
    auto* retry = notice().findChild<QPushButton*>("retryFailedButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重试失败的下载"));
    fs::rename(m_dir.file("beta.bin"), m_server.root() + "/beta.bin");
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return downloaded("beta.bin"); }, kLong)) << requestLog();
}

// Pausing the running job lets the next one run; the paused one then comes back, shown paused
// ("已暂停", no speed), and closing the window then asks nothing. At the next start it is offered
// and continued from its partial.
TEST_F(DownloadWindowTest, APausedJobStepsAsideAndTheNextRuns) {
    serveCatalogue("?rate=1000000&validators=1");
    start();
    download(0);
    download(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return alphaUnderWay(); }, kLong));
    QTest::mouseClick(window().pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return downloaded("beta.bin"); }, kLong)) << requestLog();
    // Only Alpha is left, paused: the request waits for "继续".
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window().pauseButton()->text() == QStringLiteral("继续"); }, kLong));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("透明标签4"))->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(timeLeftShown(), QStringLiteral("已暂停"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("透明标签35"))->text(), QStringLiteral("0B/S"));
    EXPECT_FALSE(fs::exists(m_downloads + "/alpha.bin"));

    ModalAnswerer answers;
    window().close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window().isVisible(); }, kLong));
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(' ').toStdString();
    m_app.reset();
    EXPECT_TRUE(fs::exists(m_downloads + "/alpha.bin.part.aria2")) << "the paused partial stays";

    const std::size_t before = m_server.requests().size();
    start();
    auto* resume = notice().findChild<QPushButton*>("resumeUnfinishedButton");
    ASSERT_NE(resume, nullptr);
    QTest::mouseClick(resume, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return downloaded("alpha.bin"); }, kLong));
    EXPECT_TRUE(continuedSince(before)) << requestLog();
}

// "全部暂停" pauses the running job and holds the queue: nothing else starts. "全部继续" continues
// the paused job from its partial and the queue goes on.
TEST_F(DownloadWindowTest, PauseAllHoldsTheQueueAndContinueAllGoesOn) {
    serveCatalogue("?rate=1000000&validators=1");
    start();
    download(0);
    download(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return alphaUnderWay(); }, kLong));
    QTest::mouseClick(downloadPage().pauseAllButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window().pauseButton()->text() == QStringLiteral("继续"); }, kLong));
    EXPECT_EQ(timeLeftShown(), QStringLiteral("已暂停"));
    EXPECT_EQ(waiting(), QStringList{"Beta"});
    EXPECT_EQ(requestIndex("GET /beta.bin"), -1) << "the held queue started Beta";
    EXPECT_FALSE(downloadPage().pauseAllButton()->isEnabled());
    ASSERT_TRUE(downloadPage().resumeAllButton()->isEnabled());

    const std::size_t before = m_server.requests().size();
    QTest::mouseClick(downloadPage().resumeAllButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return downloaded("alpha.bin") && downloaded("beta.bin"); }, kLong));
    EXPECT_TRUE(continuedSince(before)) << requestLog();
    EXPECT_LT(requestIndex("GET /alpha.bin"), requestIndex("GET /beta.bin"));
}

// "取消下载" while an entry waits asks first, with "不取消" the default; each answer does what it
// says, and a cancelled job keeps its partial.
TEST_F(DownloadWindowTest, CancelWithEntriesWaitingAsksWhatToCancel) {
    serveCatalogue("?rate=1000000&validators=1");
    const struct {
        const char* button;
        QString end;     // the notice that ends the request
        bool alphaDone;  // Alpha was downloaded to the end
        bool betaDone;   // Beta ran
    } rows[] = {
        {"choice0", QStringLiteral("下载完成！"), false, true},  // 取消当前下载
        {"choice1", QStringLiteral("已取消下载,另有 1 个等待中的下载已移除"), false, false},  // 取消全部
        {"choice2", QStringLiteral("下载完成！"), true, true},                                // 不取消
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        fs::remove_all(m_downloads);
        fs::create_directories(m_downloads);
        start();
        download(0);
        download(1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return alphaUnderWay(); }, kLong));
        {
            ModalAnswerer answers(QString::fromUtf8(row.button));
            QTest::mouseClick(window().cancelButton(), Qt::LeftButton);
            ASSERT_EQ(answers.texts.size(), 1);
            EXPECT_EQ(answers.texts[0], QStringLiteral("还有 1 个等待中的下载,要取消哪些？"));
            EXPECT_EQ(answers.buttons[0].size(), 3);
            for (const char* text : {"取消当前下载", "取消全部", "不取消"}) {
                EXPECT_TRUE(answers.buttons[0].contains(QString::fromUtf8(text))) << text;
            }
            EXPECT_EQ(answers.defaults[0], QStringLiteral("不取消"));
        }
        // The box may have kept the activation: the end is then a box of its own.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return noticeShows(row.end) || (shownBox() != nullptr && shownBox()->text() == row.end); },
            kLong))
            << notice().textLabel()->text().toStdString();
        EXPECT_EQ(downloaded("alpha.bin"), row.alphaDone);
        EXPECT_EQ(downloaded("beta.bin"), row.betaDone);
        if (!row.alphaDone) {
            EXPECT_TRUE(fs::exists(m_downloads + "/alpha.bin.part.aria2")) << "the partial stays";
        }
        m_app.reset();
    }
}

// A termination request (SIGTERM, as a logout or `kill` sends) during a download with entries
// waiting ends the program without a question; every job is kept, and the next start continues
// them all in their order, from the window's offer or with `download --resume`.
TEST_F(DownloadWindowTest, TheQueueSurvivesATerminationRequest) {
    serveCatalogue("?rate=1000000&validators=1");
    for (const bool byCommand : {false, true}) {
        SCOPED_TRACE(byCommand ? "download --resume" : "the window's offer");
        fs::remove_all(m_downloads);
        fs::create_directories(m_downloads);
        start();
        m_app->watchTerminationRequests();
        download(0);
        download(1);
        download(2);
        ASSERT_TRUE(QTest::qWaitFor([this] { return alphaUnderWay(); }, kLong));
        {
            ModalAnswerer answers;
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !window().isVisible(); }, kLong));
            EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(' ').toStdString();
        }
        m_app.reset();
        EXPECT_TRUE(fs::exists(m_downloads + "/alpha.bin.part.aria2")) << "aria2 saved its control file";

        const std::size_t before = m_server.requests().size();
        if (byCommand) {
            QProcess command;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_DATA_HOME", QString::fromStdString(m_dir.file("command-data")));
            env.insert("HOME", QString::fromStdString(m_dir.path()));
            command.setProcessEnvironment(env);
            command.start(OVELIN_EXECUTABLE, {"download", "--resume", "--catalogue",
                                              QString::fromStdString(m_server.url("Soft.html"))});
            ASSERT_TRUE(command.waitForFinished(kLong));
            EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
        } else {
            start();
            EXPECT_EQ(notice().textLabel()->text(),
                      QStringLiteral("有 3 个未完成的下载：Alpha、Beta、Gamma"));
            auto* resume = notice().findChild<QPushButton*>("resumeUnfinishedButton");
            ASSERT_NE(resume, nullptr);
            QTest::mouseClick(resume, Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return downloaded("alpha.bin") && downloaded("beta.bin") && downloaded("gamma.bin"); },
            kLong))
            << requestLog();
        EXPECT_TRUE(continuedSince(before)) << requestLog();
        const std::vector<std::string> requests = m_server.requests();
        const auto firstSince = [&](const std::string& start) {
            for (std::size_t i = before; i < requests.size(); ++i) {
                if (requests[i].starts_with(start)) return i;
            }
            return requests.size();
        };
        EXPECT_LT(firstSince("GET /alpha.bin"), firstSince("GET /beta.bin"));
        EXPECT_LT(firstSince("GET /beta.bin"), firstSince("GET /gamma.bin"));
        m_app.reset();
    }
}

}  // namespace
}  // namespace ovelin::app
