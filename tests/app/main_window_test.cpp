#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/about_window.h"
#include "app/app_state.h"
#include "app/application.h"
#include "app/download_page.h"
#include "app/qt_catalogue_view.h"
#include "assets/embedded_assets.h"
#include "platform/linux/file_settings_store.h"
#include "platform/linux/linux_system_info.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "ui/control_role.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/notice_bar.h"
#include "ui/picture_button.h"
#include "ui/status_panel.h"

namespace ovelin::app {
namespace {

using State = ui::StatusPanel::State;
using Placement = ui::StatusPanel::Placement;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo catalogue (GBK text) with the placeholder replaced by the server's port.
std::string demoCatalogue(int port) {
    std::string text = readFile(OVELIN_SOURCE_DIR "/tools/demo/Soft.html.in");
    const std::string placeholder = "@PORT@";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), std::to_string(port));
    }
    return text;
}

// One program instance on private folders: the program folder (config.ini, Soft.html), the
// cache (work folder) and the settings live in a fresh temporary folder.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(m_dir.file("program")));
        QDir().mkpath(QString::fromStdString(m_dir.file("served/icons")));
        ::setenv("XDG_CACHE_HOME", m_dir.file("cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("XDG_DOWNLOAD_DIR", m_dir.file("Downloads").c_str(), 1);
        // The drives: "/" (the system drive, never probed) and the test's own folder as a data
        // drive, so that drive probes stay inside the test's folder.
        writeFile(m_dir.file("mountinfo"),
                  "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n40 21 8:1 / " + m_dir.path() +
                      " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n");
        for (const char* icon : {"archiver.ico", "camera.png", "empty-icon.png"}) {
            writeFile(m_dir.file("served/icons/") + icon,
                      readFile(std::string(OVELIN_SOURCE_DIR "/tools/demo/icons/") + icon));
        }
        m_server = std::make_unique<testing::TestServer>(m_dir.file("served"));
    }

    void TearDown() override { m_app.reset(); }

    std::string programDir() const { return m_dir.file("program"); }
    void serve(const std::string& name, const std::string& bytes) {
        writeFile(m_dir.file("served/") + name, bytes);
    }
    void setUiType(const std::string& value) {
        writeFile(programDir() + "/config.ini", "[Config]\nUIType=" + value + "\n");
    }

    void start(std::optional<std::string> catalogue, std::optional<std::string> title = std::nullopt) {
        startWithoutWaiting(std::move(catalogue), std::move(title));
        waitForLoader();
    }

    void startWithoutWaiting(std::optional<std::string> catalogue,
                             std::optional<std::string> title = std::nullopt) {
        Application::Setup setup;
        setup.programDirectory = programDir();
        setup.supply.catalogue = std::move(catalogue);
        setup.supply.title = std::move(title);
        setup.mountTable = m_dir.file("mountinfo");
        setup.sysRoot = m_dir.file("sys");
        setup.notificationBus = m_bus;
        m_app = std::make_unique<Application>(std::move(setup));
        m_app->start();
    }

    // Lets the window thread carry out the loader's calls until the loader is idle.
    void waitForLoader() {
        QElapsedTimer clock;
        clock.start();
        while (m_app->loading() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_app->loading()) << "the load did not end";
    }

    MainWindow& window() { return m_app->window(); }
    ui::StatusPanel& panel() { return *window().statusPanel(); }
    bool panelShown() { return panel().isVisibleTo(&window()); }
    int tiles() { return m_app->state().Grid.tileCount(); }

    // A download folder of the test's own, chosen as the user would choose it.
    std::string useDownloadFolder() {
        const std::string downloads = m_dir.file("downloads");
        QDir().mkpath(QString::fromStdString(downloads));
        platform::LinuxSystemInfo system;
        platform::FileSettingsStore settings(system);
        EXPECT_TRUE(settings.write("SOFTWARE\\VekKwu", "VekPath", downloads))
            << "the folder cannot be chosen";
        return downloads;
    }

    // `catalogue` with `query` added to every address of `file` (how the test server serves it).
    static std::string withQuery(std::string catalogue, const std::string& file, const std::string& query) {
        for (auto at = catalogue.find(file); at != std::string::npos;
             at = catalogue.find(file, at + file.size())) {
            catalogue.insert(at + file.size(), query);
        }
        return catalogue;
    }

    // Clicks the "下载软件" button of the tile in `row` (the grid places it when it paints the tile).
    void clickTileButton(int row) {
        QListWidget* list = window().tileList();
        list->repaint();
        const QRect button = m_app->state().Grid.GetTile(row).buttonRect;
        ASSERT_FALSE(button.isEmpty());
        const QPoint onButton = list->visualItemRect(list->item(row)).topLeft() + button.center();
        QTest::mouseMove(list->viewport(), onButton);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onButton);
    }

    void clickCategory(int index) {
        QTreeWidget* tree = window().categoryTree();
        QTreeWidgetItem* item = tree->topLevelItem(index);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        waitForLoader();
    }

    void screenshot(const char* name) {
        QDir().mkpath(QStringLiteral(OVELIN_BINARY_DIR "/screenshots"));
        window().grab().save(QStringLiteral(OVELIN_BINARY_DIR "/screenshots/") + QString::fromLatin1(name));
    }

    testing::TempDir m_dir;
    std::unique_ptr<testing::TestServer> m_server;
    std::unique_ptr<Application> m_app;
    std::string m_bus;  // the desktop's D-Bus; empty: the session bus
};

struct Outcome {
    const char* name;
    std::string body;  // served as c.ini
    State state;
    Placement placement;
    bool retryShown;
    int categories;
};

TEST_F(AppTest, EachLoadOutcomeShowsItsPanel) {
    const Outcome outcomes[] = {
        {"entries", "[Config]\nstate=1\n[Type]\n1=A\n2=B\n[e1]\nType=a\nSoftUrl=http://x/1\n[e2]\nType=A\n",
         State::Hidden, Placement::Right, false, 2},
        {"empty first category", "[Config]\nstate=1\n[Type]\n1=A\n2=B\n[e1]\nType=B\nSoftUrl=http://x/1\n",
         State::Empty, Placement::Right, false, 2},
        {"maintenance", "[Config]\nstate=0\n[Type]\n1=A\n", State::Maintenance, Placement::Full, false, 0},
        {"withdrawn", "[Config]\nstate=2\n", State::Withdrawn, Placement::Full, false, 0},
        {"html page", "<html><body>not a catalogue</body></html>", State::Failed, Placement::Full, true, 0},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.name);
        serve("c.ini", o.body);
        start(m_server->url("c.ini"));
        EXPECT_EQ(panel().state(), o.state);
        EXPECT_EQ(panelShown(), o.state != State::Hidden);
        EXPECT_EQ(panel().placement(), o.placement);
        // A failed load names its cause on a second line, the label reaching down to the button.
        const bool failed = o.state == State::Failed;
        if (o.state != State::Hidden) {
            EXPECT_EQ(panel().textLabel()->text(),
                      ui::StatusPanel::textOf(o.state) +
                          (failed ? QStringLiteral("\n原因: 服务器的回答不是软件列表") : QString()));
        }
        EXPECT_EQ(panel().retryButton()->isVisibleTo(&panel()), o.retryShown);
        EXPECT_EQ(window().categoryTree()->topLevelItemCount(), o.categories);
        const int width = o.placement == Placement::Full ? 808 : 608;
        EXPECT_EQ(panel().geometry(), QRect(o.placement == Placement::Full ? 1 : 201, 56, width, 483));
        EXPECT_EQ(panel().retryButton()->geometry(),
                  QRect(o.placement == Placement::Full ? 336 : 236, 312, 137, 32));
        EXPECT_EQ(panel().textLabel()->geometry(), QRect(0, 263, width, failed ? 49 : 32));
        EXPECT_EQ(panel().pictureBox()->geometry(), QRect(0, 96, width, 168));
        if (o.state == State::Failed) {
            screenshot("failure.png");
        }
        m_app.reset();
    }
}

TEST_F(AppTest, FailedFetchesShowTheRetryButton) {
    serve("c.ini", "[Config]\nstate=1\n[Type]\n1=A\n[e]\nType=A\nSoftUrl=http://x\n");
    const std::string missing = m_server->url("c.ini?status=404");
    const std::string unreachable = m_server->url("c.ini");
    for (const std::string& source : {missing, std::string("  ")}) {
        SCOPED_TRACE(source);
        start(source);
        EXPECT_EQ(panel().state(), State::Failed);
        EXPECT_TRUE(panel().retryButton()->isVisibleTo(&panel()));
        // Nothing good was ever loaded, so there is no copy: a failed fetch writes none.
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("cache/ovelin-store/dir.dll")));
        m_app.reset();
    }
    m_server->stop();
    start(unreachable);
    EXPECT_EQ(panel().state(), State::Failed);
    // The second line names the cause, as a failed download does.
    EXPECT_EQ(
        panel().textLabel()->text(),
        QStringLiteral("获取系统列表失败,请检查网络或关闭安全软件、防火墙\n原因: 服务器拒绝连接,请稍后重试"));

    // The retry button loads again; once the service is back the panel goes away with its retry
    // button, which no later state shows.
    m_server = std::make_unique<testing::TestServer>(m_dir.file("served"));
    m_app.reset();
    start(std::string("  "));  // empty source, no Soft.html beside the program
    ASSERT_EQ(panel().state(), State::Failed);
    writeFile(programDir() + "/Soft.html", readFile(m_dir.file("served/c.ini")));
    // The source is settled at every load, so the file found now is used by the retry.
    QTest::mouseClick(panel().retryButton(), Qt::LeftButton);
    waitForLoader();
    EXPECT_EQ(panel().state(), State::Hidden);
    EXPECT_EQ(tiles(), 1);
    EXPECT_FALSE(panel().retryButton()->isVisibleTo(&panel()));
}

TEST_F(AppTest, BothModesFillFromTheSameCatalogue) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    start(m_server->url("Soft.html"));
    ASSERT_EQ(panel().state(), State::Hidden);
    ASSERT_EQ(window().categoryTree()->topLevelItemCount(), 4);
    EXPECT_EQ(window().categoryTree()->topLevelItem(0)->text(0), QStringLiteral("常用软件"));
    EXPECT_EQ(tiles(), 5);  // four downloads and one information entry
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "7-Zip 压缩工具");
    EXPECT_EQ(m_app->state().Grid.GetTile(0).kind, 4);
    // An icon address that answers with nothing: the unavailable picture, and nothing cached.
    EXPECT_EQ(m_app->state().Grid.GetTile(1).icon, std::string(assets::assetBytes("unavailable_icon.png")));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("cache/ovelin-store/远程图标失效的工具.ico")));
    EXPECT_EQ(m_app->state().Grid.GetTile(4).kind, 3);
    EXPECT_TRUE(window().tileList()->isVisibleTo(&window()));
    EXPECT_FALSE(window().checkList()->isVisibleTo(&window()));
    EXPECT_EQ(window().checkList()->topLevelItemCount(), 0);
    screenshot("normal_mode.png");
    m_app.reset();

    setUiType("2");
    start(m_server->url("Soft.html"));
    QTreeWidget* list = window().checkList();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("7-Zip 压缩工具"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("2024-03-18"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("2MB"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("小巧的压缩与解压缩工具"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Only a cache file in Windows icon format gives the row a picture.
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(list->topLevelItem(1)->icon(0).isNull());  // nothing fetched: DefaultIcon was cached
    EXPECT_TRUE(list->topLevelItem(2)->icon(0).isNull());  // a PNG picture
    screenshot("multi_task_mode.png");

    // Announcements have no row; the other entries of that category do.
    clickCategory(1);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_NE(list->topLevelItem(row)->text(1), QStringLiteral("系统镜像下载提示"));
    }
    clickCategory(2);  // only an announcement: an empty list, the panel hidden
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(panel().state(), State::Hidden);
    clickCategory(3);  // no entries at all
    EXPECT_EQ(panel().state(), State::Empty);
    EXPECT_EQ(panel().placement(), Placement::Right);
}

// The highlighted category and the entries beside it never disagree, whatever moved the
// highlight: a click, the arrow keys, or a reload (which shows the first category again).
TEST_F(AppTest, TheShownCategoryFollowsTheTreeWhateverMovesIt) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    start(m_server->url("Soft.html"));
    EXPECT_EQ(m_app->state().CatalogueSource, m_server->url("Soft.html"));  // settled by the load
    QTreeWidget* tree = window().categoryTree();
    ASSERT_GE(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    const std::string firstTile = m_app->state().Grid.GetTile(0).title;
    ASSERT_EQ(tiles(), 5);

    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    waitForLoader();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    ASSERT_EQ(tiles(), 5);
    EXPECT_EQ(m_app->state().Grid.GetTile(1).title, "Windows 10 企业版") << "the keys showed category 1";
    QTest::keyClick(tree, Qt::Key_Down);
    waitForLoader();
    ASSERT_EQ(tiles(), 1);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "公告");
    QTest::keyClick(tree, Qt::Key_Home);
    waitForLoader();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, firstTile);

    clickCategory(2);
    EXPECT_EQ(tiles(), 1);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "公告");
    clickCategory(1);
    EXPECT_EQ(tiles(), 5);

    // Neither another button nor dragging with the left button held picks a category.
    const QPoint onAnnouncements = tree->visualItemRect(tree->topLevelItem(2)).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, onAnnouncements);
    waitForLoader();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(1)).center());
    QMouseEvent drag(QEvent::MouseMove, onAnnouncements, tree->viewport()->mapToGlobal(onAnnouncements),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drag);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, onAnnouncements);
    waitForLoader();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    EXPECT_EQ(tiles(), 5);

    // A reload (the retry path) highlights and shows the first category again.
    window().OnRetryClicked();
    waitForLoader();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    ASSERT_EQ(tiles(), 5);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, firstTile);
}

// Text pasted into "搜索软件" from elsewhere: control characters, bytes that were not UTF-8,
// 10,000 characters, pattern characters. Each gives its matches or a clear "nothing found",
// never an error picture, and the window goes on answering.
TEST_F(AppTest, PastedJunkInTheSearchBoxGivesAClearResult) {
    serve("Soft.html",
          "[Config]\nstate=1\n[Type]\n1=系统\n2=工具\n"
          "[Windows 10]\nType=系统\nIcon=10\nSoftUrl=http://h/a\ndescribe=官方镜像 (x64)\n"
          "[a.*b]\nType=工具\nIcon=7\nSoftUrl=http://h/c\ndescribe=小工具\n");
    start(m_server->url("Soft.html"));
    QLineEdit* box = window().searchBox();
    const struct {
        const char* what;
        QString pasted;
        std::vector<std::string> titles;  // none: the panel says nothing was found
        bool searched;                    // the tiles are matches, labelled with their category
    } cases[] = {
        {"control characters split words",
         QString::fromUtf8("\x01win\x1b\x7f"
                           "10\x02"),
         {"Windows 10"},
         true},
        {"no words, as blanks: the category stays", QString::fromUtf8("\x01\x02\x1b"), {"Windows 10"}, false},
        {"bytes that were not UTF-8", QString::fromUtf8("win\xff\xfe"), {}, true},
        {"a lone surrogate", QString(QChar(0xD800)) + QStringLiteral("镜像"), {}, true},
        {"10,000 characters", QString(10000, QLatin1Char('w')), {}, true},
        {"pattern characters are literal", QStringLiteral(".*"), {"a.*b"}, true},
        {"a parenthesis is literal", QStringLiteral("(x64)"), {"Windows 10"}, true},
        {"an unclosed bracket", QStringLiteral("[a"), {}, true},
    };
    for (const auto& c : cases) {
        box->setText(c.pasted);
        waitForLoader();
        std::vector<std::string> shown;
        for (int i = 0; i < tiles(); ++i) shown.push_back(m_app->state().Grid.GetTile(i).title);
        EXPECT_EQ(shown, c.titles) << c.what;
        if (c.titles.empty()) {
            EXPECT_EQ(panel().state(), State::NoMatch) << c.what;
            EXPECT_TRUE(panel().pictureBox()->pixmap().isNull()) << c.what;
        } else {
            EXPECT_FALSE(panelShown()) << c.what;
            EXPECT_EQ(m_app->state().Grid.GetTile(0).detail.starts_with("【"), c.searched) << c.what;
        }
    }
    box->clear();
    waitForLoader();
    EXPECT_EQ(tiles(), 1);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "Windows 10");
}

// Words typed in "搜索软件" show the matching entries of every category, each with its category,
// and the tree counts them; Esc in the box brings back the category that was shown.
TEST_F(AppTest, TheSearchBoxShowsMatchesOfEveryCategoryAndEscRestoresTheCategory) {
    serve("Soft.html",
          "[Config]\nstate=1\n[Type]\n1=系统\n2=工具\n3=空\n"
          "[Windows 10 "
          "专业版]\nType=系统\nIcon=10\nSoftUrl=http://h/a\nTime=2024\nBit=4.5GB\ndescribe=官方镜像\n"
          "[Windows 11]\nType=系统\nIcon=11\nSoftUrl=http://h/b\ndescribe=新版\n"
          "[Win 工具箱]\nType=工具\nIcon=7\nSoftUrl=http://h/c\ndescribe=小工具\n"
          "[7-Zip]\nType=工具\nIcon=7\nSoftUrl=http://h/d\ndescribe=压缩 Windows 文件\n"
          "[Paint]\nType=工具\nIcon=7\nSoftUrl=http://h/e\ndescribe=画图\n");
    start(m_server->url("Soft.html"));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTreeWidget* tree = window().categoryTree();
    QLineEdit* box = window().searchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->placeholderText(), QStringLiteral("搜索软件"));
    EXPECT_EQ(box->accessibleName(), QStringLiteral("搜索软件"));
    clickCategory(1);
    ASSERT_EQ(tiles(), 3);
    auto titles = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < tiles(); ++i) shown.push_back(m_app->state().Grid.GetTile(i).title);
        return shown;
    };
    // One key press per character, as an input method delivers Chinese and full-width letters
    // (QTest's own key clicks know only ASCII keys).
    auto type = [](QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    };
    auto treeTexts = [&] {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
        return texts;
    };

    QTest::keyClick(&window(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(box->hasFocus()) << "Ctrl+F goes to the search box";
    type(box, QStringLiteral("ｗｉｎ"));  // full-width letters find half-width ones
    waitForLoader();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Windows 10 专业版", "Windows 11", "Win 工具箱", "7-Zip"}));
    EXPECT_EQ(m_app->state().Grid.GetTile(0).detail, "【系统】官方镜像\r\n更新日期:2024  大小:4.5GB");
    EXPECT_EQ(m_app->state().Grid.GetTile(3).detail.rfind("【工具】压缩 Windows 文件", 0), 0u);
    EXPECT_EQ(treeTexts(), (QStringList{"系统 (2)", "工具 (2)", "空 (0)"}));
    EXPECT_FALSE(panelShown());
    screenshot("search_matches.png");

    type(box, QStringLiteral(" 专业"));
    waitForLoader();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Windows 10 专业版"}));
    EXPECT_EQ(treeTexts(), (QStringList{"系统 (1)", "工具 (0)", "空 (0)"}));

    // Nothing matches: the panel says so without the failure picture, and the box stays usable
    // above it.
    QTest::keyClicks(box, QStringLiteral(".*"));
    waitForLoader();
    EXPECT_EQ(tiles(), 0);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(panel().state(), State::NoMatch);
    EXPECT_EQ(panel().textLabel()->text(), QStringLiteral("没有找到匹配的软件"));
    EXPECT_TRUE(panel().pictureBox()->pixmap().isNull());
    EXPECT_EQ(window().childAt(box->mapTo(&window(), box->rect().center())), box)
        << "the panel covers the search box";
    screenshot("search_no_match.png");
    EXPECT_EQ(treeTexts(), (QStringList{"系统 (0)", "工具 (0)", "空 (0)"}));

    QTest::keyClick(box, Qt::Key_Escape);
    waitForLoader();
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Win 工具箱", "7-Zip", "Paint"}));
    EXPECT_EQ(m_app->state().Grid.GetTile(0).detail.rfind("小工具", 0), 0u);
    EXPECT_EQ(treeTexts(), (QStringList{"系统", "工具", "空"}));
    EXPECT_FALSE(panelShown());

    // A category picked during a search ends it and shows that category.
    QTest::keyClicks(box, QStringLiteral("PAINT"));
    waitForLoader();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Paint"}));
    clickCategory(0);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Windows 10 专业版", "Windows 11"}));
    EXPECT_EQ(treeTexts(), (QStringList{"系统", "工具", "空"}));
    screenshot("search_box.png");
    m_app.reset();

    // In multi-task mode the check list shows the matches, the category before the description.
    setUiType("2");
    start(m_server->url("Soft.html"));
    QTreeWidget* rows = window().checkList();
    type(window().searchBox(), QStringLiteral("压缩"));
    waitForLoader();
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(rows->topLevelItem(0)->text(1), QStringLiteral("7-Zip"));
    EXPECT_EQ(rows->topLevelItem(0)->text(4), QStringLiteral("【工具】压缩 Windows 文件"));
    EXPECT_EQ(window().categoryTree()->topLevelItem(1)->text(0), QStringLiteral("工具 (1)"));

    // A mode switch reloads the catalogue; the words still in the box show their matches again.
    window().switchModeAction()->trigger();
    waitForLoader();
    ASSERT_EQ(tiles(), 1);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "7-Zip");
    EXPECT_EQ(window().categoryTree()->topLevelItem(1)->text(0), QStringLiteral("工具 (1)"));
    EXPECT_EQ(window().searchBox()->text(), QStringLiteral("压缩"));
}

// The program alone switches the pages: pressing a tab header or Ctrl+Tab only moves the window,
// so the catalogue page and the menu stay out of reach while a download runs.
// With nothing downloading, the header "正在下载" shows a page that says so, with the latest
// records and the way to "下载记录"; the headers and their arrows switch pages, Ctrl+Tab does not.
TEST_F(AppTest, TheIdleDownloadPageSaysNothingDownloadsAndOffersTheRecords) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    start(m_server->url("Soft.html"));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTabWidget* tabs = window().tabs();
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("正在下载"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_EQ(tabs->currentIndex(), 1);
    QWidget* idle = window().idlePanel();
    ASSERT_TRUE(idle->isVisible());
    EXPECT_EQ(idle->geometry(),
              QRect(window().downloadPage().mapTo(tabs, QPoint(0, 0)), window().downloadPage().size()))
        << "the panel covers the whole download page";
    auto* caption = idle->findChild<QLabel*>(QStringLiteral("idleDownloadsLabel"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("没有正在进行的下载"));
    EXPECT_EQ(window().idleHistoryButton()->text(), QStringLiteral("下载记录"));
    EXPECT_FALSE(window().downloadPage().isVisible()) << "the page's controls are out of the Tab order";
    EXPECT_EQ(window().recentRecordsList()->count(), 0) << "nothing was downloaded yet";
    // From the headers, Tab goes on to the panel's list and button.
    tabs->tabBar()->setFocus();
    QTest::keyClick(tabs->tabBar(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window().recentRecordsList()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window().idleHistoryButton()));

    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(tabs, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // The headers take the keyboard focus (a screen reader names the page) and the arrows there
    // switch pages.
    EXPECT_EQ(tabs->tabBar()->focusPolicy(), Qt::TabFocus);
    tabs->tabBar()->setFocus();
    QTest::keyClick(tabs->tabBar(), Qt::Key_Left);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(idle->isVisible());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(AppTest, SelectAllTicksAndUnticksEveryRow) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    setUiType("2");
    start(m_server->url("Soft.html"));
    QTreeWidget* list = window().checkList();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    list->topLevelItem(3)->setCheckState(0, Qt::Checked);
    auto ticked = [list] {
        int count = 0;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            count += list->topLevelItem(row)->checkState(0) == Qt::Checked ? 1 : 0;
        }
        return count;
    };
    QCheckBox* all = window().selectAllBox();
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(ticked(), 5);
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));
    EXPECT_EQ(ticked(), 0);
}

// The check list sorts by name, date and size from its header or the keyboard: sizes and dates
// by the number they name, rows whose text names none last in either order, ties in catalogue
// order; a new fill keeps the order chosen.
TEST_F(AppTest, CheckListSortsByNameDateAndSize) {
    const struct {
        const char* name;
        const char* time;
        const char* size;
    } rows[] = {
        {"b", "2024-05-01", "4.5GB"}, {"A", "2023/12/31", "800MB"}, {"c", "未知", "约1GB"},
        {"d", "2024-5-2", "800mb"},   {"e", "2024.01.15", "1TB"},   {"f", "2022-01-01", "512KB"},
    };
    std::string catalogue = "[Config]\nstate=1\n[Type]\n1=T\n2=U\n";
    for (const auto& r : rows) {
        catalogue += std::string("[") + r.name + "]\nType=T\nSoftUrl=http://x\nIcon=10\nTime=" + r.time +
                     "\nBit=" + r.size + "\n";
    }
    catalogue += "[u2]\nType=U\nBit=1KB\n[u1]\nType=U\nBit=2KB\n";
    serve("Soft.html", catalogue);
    setUiType("2");
    start(m_server->url("Soft.html"));
    auto* list = static_cast<ui::EntryCheckList*>(window().checkList());
    const auto order = [list] {
        QStringList names;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            names << list->topLevelItem(row)->text(ui::EntryCheckList::kNameColumn);
        return names.join(QLatin1Char(' '));
    };
    ASSERT_EQ(order(), QStringLiteral("b A c d e f"));
    EXPECT_EQ(list->sortedColumn(), -1);

    QHeaderView* header = list->header();
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const auto press = [list](int key) {
        list->setFocus();
        QTest::keyClick(list, static_cast<Qt::Key>(key), Qt::ControlModifier);
    };
    const struct {
        std::function<void()> act;
        const char* expected;
    } steps[] = {
        // Size: 512KB < 800MB = 800mb < 4.5GB < 1TB, the unparsable last; reversed, ties and the
        // unparsable stay as they were.
        {[&] { clickHeader(3); }, "f A d b e c"},
        {[&] { clickHeader(3); }, "e b A d f c"},
        {[&] { press(Qt::Key_2); }, "f A e b d c"},  // date, by the numbers, not the text
        {[&] { press(Qt::Key_2); }, "d b e A f c"},
        {[&] { clickHeader(1); }, "A b c d e f"},    // name, letter case ignored
        {[&] { press(Qt::Key_4); }, "A b c d e f"},  // the description does not sort
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(order(), QString::fromUtf8(step.expected));
    }

    // Another category keeps the size order chosen.
    clickHeader(3);
    QTreeWidget* tree = window().categoryTree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    waitForLoader();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(order(), QStringLiteral("u2 u1"));
}

TEST_F(AppTest, UiTypeTwoOpensTheCheckListAndTheSwitchReloads) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    setUiType("2");
    start(m_server->url("Soft.html"), std::string("   "));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("软件商店"));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("透明标签55"))->text(), QStringLiteral("软件商店"));
    auto shown = [this](const char* name) {
        QWidget* widget = window().findChild<QWidget*>(QString::fromUtf8(name));
        return widget != nullptr && widget->isVisibleTo(&window());
    };
    EXPECT_TRUE(shown("超级列表框1"));
    EXPECT_TRUE(shown("选择框1"));
    EXPECT_TRUE(shown("图形按钮1"));
    EXPECT_FALSE(shown("选择列表框1"));
    EXPECT_EQ(window().switchModeAction()->text(), QStringLiteral("切换至普通下载"));
    EXPECT_EQ(tiles(), 0);
    EXPECT_EQ(window().checkList()->topLevelItemCount(), 5);

    // The switch fetches the catalogue again: a changed catalogue shows up in the new mode.
    serve("Soft.html", "[Config]\nstate=1\n[Type]\n1=New\n[n1]\nType=New\nSoftUrl=http://x\n");
    window().switchModeAction()->trigger();
    EXPECT_EQ(window().switchModeAction()->text(), QStringLiteral("切换至多任务下载"));
    EXPECT_FALSE(shown("超级列表框1"));
    EXPECT_FALSE(shown("选择框1"));
    EXPECT_FALSE(shown("图形按钮1"));
    EXPECT_TRUE(shown("选择列表框1"));
    waitForLoader();
    EXPECT_EQ(m_app->state().DownloadMode.load(), 1);
    ASSERT_EQ(tiles(), 1);
    EXPECT_EQ(m_app->state().Grid.GetTile(0).title, "n1");
    EXPECT_EQ(window().categoryTree()->topLevelItem(0)->text(0), QStringLiteral("New"));
    // Not saved: the settings file still opens the check list.
    EXPECT_EQ(readFile(programDir() + "/config.ini"), "[Config]\nUIType=2\n");
}

TEST_F(AppTest, MenuOpensBelowItsButtonOnEitherPage) {
    serve("Soft.html", demoCatalogue(m_server->port()));
    start(m_server->url("Soft.html"));
    auto* button = window().findChild<QAbstractButton*>(QStringLiteral("图形按钮9"));
    ASSERT_NE(button, nullptr);
    QMenu* menu = window().menu();
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("切换至多任务下载"), QStringLiteral("-"),
                                  QStringLiteral("设置下载目录"), QStringLiteral("打开下载目录"),
                                  QStringLiteral("下载记录"), QStringLiteral("设置"), QStringLiteral("-"),
                                  QStringLiteral("关于程序")}));

    window().tabs()->setCurrentIndex(1);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    for (QAction* action : menu->actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString() << ": nothing downloads";
    }

    window().tabs()->setCurrentIndex(0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(menu->isVisible());
    // Just below the button; the menu is moved left only as far as the screen requires.
    const QPoint below = window().mapToGlobal(QPoint(731, 8 + 16));
    EXPECT_EQ(menu->pos().y(), below.y());
    EXPECT_EQ(menu->pos().x(), qMin(below.x(), menu->screen()->geometry().right() + 1 - menu->width()));
    menu->close();
}

// Alt pressed and released on its own opens the menu; Alt used with a key or a click does not.
TEST_F(AppTest, AltAloneOpensTheMenuAndAltWithSomethingElseDoesNot) {
    start(std::string("  "));
    QWidget* tree = window().categoryTree();
    QMenu* menu = window().menu();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Alt alone", [&] { QTest::keyClick(tree, Qt::Key_Alt); }},
        {"Alt+X",
         [&] {
             QTest::keyPress(tree, Qt::Key_Alt);
             QTest::keyClick(tree, Qt::Key_X, Qt::AltModifier);
             QTest::keyRelease(tree, Qt::Key_Alt);
         }},
        {"Alt and a click",
         [&] {
             QTest::keyPress(tree, Qt::Key_Alt);
             QTest::mouseClick(window().categoryTree()->viewport(), Qt::LeftButton, Qt::AltModifier);
             QTest::keyRelease(tree, Qt::Key_Alt);
         }},
    };
    for (const auto& [name, keys] : cases) {
        keys();
        EXPECT_EQ(menu->isVisible(), std::string_view(name) == "Alt alone") << name;
        if (menu->isVisible()) {
            EXPECT_EQ(menu->activeAction(), window().switchModeAction()) << name;
            menu->close();
        }
    }
    window().tabs()->setCurrentIndex(1);
    QTest::keyClick(window().tabs()->tabBar(), Qt::Key_Alt);
    EXPECT_TRUE(menu->isVisible()) << "the menu opens on the download page too";
    menu->close();
}

TEST_F(AppTest, ControlsSitAtTheirPlaces) {
    start(std::string("  "));
    EXPECT_EQ(window().size(), QSize(810, 540));
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    const std::pair<const char*, QRect> places[] = {
        {"透明标签55", QRect(14, 15, 698, 32)}, {"图形按钮9", QRect(731, 8, 16, 16)},
        {"图形按钮12", QRect(755, 9, 18, 18)},  {"图形按钮14", QRect(779, 8, 18, 18)},
        {"左边框", QRect(0, 0, 1, 550)},        {"左边框1", QRect(809, 0, 1, 550)},
        {"左边框2", QRect(0, 0, 810, 1)},       {"左边框3", QRect(0, 539, 810, 1)},
        {"树型框1", QRect(1, 60, 200, 452)},    {"选择框2", QRect(32, 504, 128, 24)},
        {"选择夹1", QRect(201, 60, 608, 490)},  {"图片框9", QRect(24, 240, 560, 16)},
        {"标签34", QRect(0, 0, 1, 16)},         {"编辑框1", QRect(7, 521, 599, 224)},
    };
    for (const auto& [name, place] : places) {
        QWidget* widget = window().findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->geometry(), place) << name;
    }
    // The catalogue page's controls are placed on the tab control (headers included) from top
    // to bottom, so those at the top lose the header's height; left and width are the page's.
    QTabWidget* tabs = window().tabs();
    const int pageTop = tabs->widget(0)->mapTo(tabs, QPoint(0, 0)).y();
    ASSERT_GT(pageTop, 0);
    const std::pair<const char*, QRect> onTabs[] = {
        {"选择列表框1", QRect(0, pageTop, 608, 490 - pageTop)},
        {"超级列表框1", QRect(0, pageTop, 608, 410 - pageTop)},
        {"选择框1", QRect(0, 444, 80, 16)},
        {"图形按钮1", QRect(192, 424, 192, 40)},
    };
    for (const auto& [name, place] : onTabs) {
        QWidget* widget = window().findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(
            QRect(widget->x(), widget->mapTo(tabs, QPoint(0, 0)).y(), widget->width(), widget->height()),
            place)
            << name;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"透明标签36", "下载速度:"},   {"透明标签35", "正在获取..."}, {"透明标签32", "已经下载:"},
        {"透明标签30", "正在获取..."}, {"透明标签31", "总共大小:"},   {"透明标签29", "正在获取..."},
        {"透明标签20", "下载进度:"},   {"透明标签21", "0%"},          {"透明标签3", "正在下载:"},
        {"透明标签37", "下载路径:"},
    };
    for (const auto& [name, text] : texts) {
        auto* label = window().findChild<QLabel*>(QString::fromUtf8(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    EXPECT_EQ(window().findChild<QCheckBox*>(QStringLiteral("选择框2"))->text(),
              QStringLiteral("下载后运行软件"));
    EXPECT_FALSE(window().findChild<QWidget*>(QStringLiteral("编辑框1"))->isVisibleTo(&window()));
    auto* timer = window().findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->parent()->objectName(), QStringLiteral("图片框11"));
    EXPECT_EQ(window().tabs()->tabText(0), QStringLiteral("系统选择"));
    EXPECT_EQ(window().tabs()->tabText(1), QStringLiteral("正在下载"));
    QTreeWidget* list = window().checkList();
    const int widths[] = {50, 190, 100, 60, 190};
    const char* headers[] = {"", "软件名称", "日期", "大小", "描述"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(list->columnWidth(column), widths[column]);
        EXPECT_EQ(list->headerItem()->text(column), QString::fromUtf8(headers[column]));
    }
}

QWidget* control(MainWindow& window, ui::ControlRole role) {
    const std::string_view name = ui::LayoutName(role);
    return window.findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// What a screen reader finds in the window: every control a user acts on or reads, with its
// role, name, state and what it can do, named from the same table the layout names come from.
TEST_F(AppTest, EveryControlTellsAssistiveToolsWhatItIs) {
    using ui::ControlRole;
    serve("Soft.html", demoCatalogue(m_server->port()));
    start(m_server->url("Soft.html"));
    clickCategory(1);
    struct Expected {
        ControlRole role;
        QAccessible::Role accessibleRole;
        QString name;
        bool described;  // a description beside the name (pictures that show no text)
        bool pressable;  // a press action
        bool focusable;
    };
    const Expected table[] = {
        {ControlRole::MenuButton, QAccessible::PushButton, QStringLiteral("菜单"), true, true, true},
        {ControlRole::MinimiseButton, QAccessible::PushButton, QStringLiteral("最小化"), true, true, true},
        {ControlRole::CloseButton, QAccessible::PushButton, QStringLiteral("关闭"), true, true, true},
        {ControlRole::DownloadSelectedButton, QAccessible::PushButton, QStringLiteral("下载选中软件"), true,
         true, true},
        {ControlRole::CancelButton, QAccessible::PushButton, QStringLiteral("取消下载"), true, true, true},
        {ControlRole::RetryButton, QAccessible::PushButton, QStringLiteral("重新获取"), true, true, true},
        {ControlRole::CategoryTree, QAccessible::Tree, QStringLiteral("软件分类"), true, false, true},
        {ControlRole::TileList, QAccessible::List, QStringLiteral("软件列表"), true, false, true},
        {ControlRole::CheckList, QAccessible::List, QStringLiteral("软件列表"), true, false, true},
        {ControlRole::RunAfterBox, QAccessible::CheckBox, QStringLiteral("下载后运行软件"), false, false,
         true},
        {ControlRole::SelectAllBox, QAccessible::CheckBox, QStringLiteral("全选"), false, false, true},
        {ControlRole::SearchBox, QAccessible::EditableText, QStringLiteral("搜索软件"), true, false, true},
        {ControlRole::ProgressTrack, QAccessible::ProgressBar, QStringLiteral("下载进度"), false, false,
         false},
        {ControlRole::StatusPanel, QAccessible::AlertMessage, panel().textLabel()->text(), false, false,
         false},
    };
    for (const Expected& e : table) {
        const std::string_view layout = ui::LayoutName(e.role);
        QWidget* widget = control(window(), e.role);
        ASSERT_NE(widget, nullptr) << layout;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr) << layout;
        EXPECT_EQ(iface->role(), e.accessibleRole) << layout;
        EXPECT_EQ(iface->text(QAccessible::Name), e.name) << layout;
        EXPECT_EQ(!iface->text(QAccessible::Description).isEmpty(), e.described) << layout;
        EXPECT_EQ(iface->state().focusable, e.focusable) << layout;
        QAccessibleActionInterface* actions = iface->actionInterface();
        EXPECT_EQ(
            actions != nullptr && actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
            e.pressable)
            << layout;
    }

    // The progress bar has a value from 0 to 100.
    QAccessibleInterface* bar =
        QAccessible::queryAccessibleInterface(control(window(), ControlRole::ProgressTrack));
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);

    // Each value label of the download page is labelled by its caption.
    const std::pair<ControlRole, ControlRole> captions[] = {
        {ControlRole::SpeedValue, ControlRole::SpeedCaption},
        {ControlRole::AmountValue, ControlRole::AmountCaption},
        {ControlRole::TotalValue, ControlRole::TotalCaption},
        {ControlRole::FolderValue, ControlRole::FolderCaption},
        {ControlRole::PercentValue, ControlRole::PercentCaption},
        {ControlRole::EntryName, ControlRole::PhaseCaption},
    };
    for (const auto& [value, caption] : captions) {
        QAccessibleInterface* valueIface = QAccessible::queryAccessibleInterface(control(window(), value));
        const auto labels = valueIface->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << ui::LayoutName(value);
        EXPECT_EQ(labels.first().first->object(), control(window(), caption)) << ui::LayoutName(value);
    }

    // Categories are named, selectable items; the shown one is selected.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window().categoryTree());
    QStringList categories;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* item = tree->child(i);
        if (item->role() != QAccessible::TreeItem) continue;  // the hidden header
        categories.append(item->text(QAccessible::Name));
        EXPECT_TRUE(item->state().selectable) << item->text(QAccessible::Name).toStdString();
        EXPECT_EQ(item->state().selected, item->text(QAccessible::Name) == QStringLiteral("系统镜像"));
    }
    EXPECT_TRUE(categories.contains(QStringLiteral("系统镜像")));
    EXPECT_TRUE(categories.contains(QStringLiteral("常用软件")));

    // The tiles of the shown category: items named after their entries with their details, and
    // a download button each for the downloadable ones.
    QAccessibleInterface* tiles = QAccessible::queryAccessibleInterface(window().tileList());
    ASSERT_EQ(tiles->childCount(), 5);
    QAccessibleInterface* tile = tiles->child(1);
    EXPECT_EQ(tile->role(), QAccessible::ListItem);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Windows 10 企业版"));
    EXPECT_TRUE(tile->text(QAccessible::Description).contains(QStringLiteral("更新日期:")));
    ASSERT_EQ(tile->childCount(), 1);
    EXPECT_EQ(tile->child(0)->text(QAccessible::Name), QStringLiteral("下载软件 Windows 10 企业版"));
    EXPECT_TRUE(
        tile->child(0)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The keyboard alone, from start-up: Tab walks the controls in reading order, the arrows pick a
// category and a tile, Enter downloads it (real aria2, real server), Tab reaches "取消下载" and
// Space on it cancels; F10 opens the menu, whose first item switches to the check list, where
// Space and Ctrl+A tick rows and Tab reaches "下载选中软件" and "全选".
TEST_F(AppTest, TheKeyboardAloneDownloadsAnEntryCancelsItAndReachesEveryControl) {
    using ui::ControlRole;
    const std::string downloads = useDownloadFolder();
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:8M"});
    serve("Soft.html", withQuery(demoCatalogue(files.port()), "files/windows10.iso", "?rate=500000"));
    start(files.url("Soft.html"));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    auto focused = [] { return QApplication::focusWidget(); };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
        QTest::keyClick(target, key, modifiers);
    };
    ASSERT_EQ(focused(), window().categoryTree()) << "the keyboard starts at the categories";

    // Tab order of the normal mode all the way round, and back with Shift+Tab: after the caption
    // buttons comes the category tree again, in both directions.
    const std::vector<QWidget*> order = {window().categoryTree(),
                                         window().tabs()->tabBar(),
                                         window().searchBox(),
                                         window().tileList(),
                                         control(window(), ControlRole::RunAfterBox),
                                         control(window(), ControlRole::MenuButton),
                                         control(window(), ControlRole::MinimiseButton),
                                         control(window(), ControlRole::CloseButton),
                                         window().categoryTree()};
    auto name = [](QWidget* widget) {
        return widget == nullptr
                   ? std::string("none")
                   : widget->objectName().toStdString() + "/" + widget->metaObject()->className();
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i]) << "Tab step " << i << ": " << name(focused());
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        press(Qt::Key_Backtab);
        EXPECT_EQ(focused(), order[i - 1]) << "Shift+Tab step " << i << ": " << name(focused());
    }

    // A category with the arrows, a tile with the arrows, Enter downloads it.
    press(Qt::Key_Down);
    waitForLoader();
    ASSERT_EQ(m_app->state().Grid.GetTile(1).title, "Windows 10 企业版");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), window().tileList());
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    EXPECT_EQ(window().tileList()->currentRow(), 1);
    press(Qt::Key_Return);
    ASSERT_EQ(window().tabs()->currentIndex(), 1);
    EXPECT_EQ(focused(), window().cancelButton()) << "the download page hands the focus to 取消下载";
    const std::string target = downloads + "/windows10.iso";  // aria2 writes NAME.part beside it
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(target + ".part.aria2") && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(std::filesystem::exists(target + ".part.aria2")) << "aria2 did not start";
    // The download page reads left to right: back from 取消下载 is 暂停 (offered once aria2 runs),
    // and Tab returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().pauseButton()->isEnabled(); }, 60000));
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), static_cast<QWidget*>(window().pauseButton()));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), window().cancelButton());
    press(Qt::Key_Space);
    // The window is active: the outcome is a notice in it, closed with Esc.
    ui::NoticeBar* notice = window().noticeBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 120000));
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("已取消下载"));
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
    EXPECT_TRUE(std::filesystem::exists(target + ".part.aria2")) << "the partial stays for the next try";
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().tileList()->setFocus();

    // F10 opens the menu with its first item active; Enter there switches to the check list.
    press(Qt::Key_F10);
    QMenu* menu = window().menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
    EXPECT_EQ(menu->activeAction(), window().switchModeAction());
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_NE(menu->activeAction(), window().switchModeAction()) << "the arrows move through the items";
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 10000);
    waitForLoader();
    QTreeWidget* rows = window().checkList();
    ASSERT_TRUE(rows->isVisible());
    ASSERT_GT(rows->topLevelItemCount(), 1);
    // Offscreen, the closed menu keeps the activation; a desktop hands it back to the window.
    window().activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window(), 10000);
    window().categoryTree()->setFocus();
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), rows);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    EXPECT_EQ(rows->currentItem()->checkState(0), Qt::Checked);
    press(Qt::Key_A, Qt::ControlModifier);
    for (int row = 0; row < rows->topLevelItemCount(); ++row) {
        EXPECT_EQ(rows->topLevelItem(row)->checkState(0), Qt::Checked) << row;
    }
    EXPECT_TRUE(window().selectAllBox()->isChecked());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), control(window(), ControlRole::DownloadSelectedButton));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), window().selectAllBox());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), control(window(), ControlRole::RunAfterBox));
}

// At 150 % on a 1280 x 800 screen (853 x 533 units) the 810 x 540 window does not fit: it opens
// inside the screen's available area and its content scrolls to follow the keyboard. Run in a
// program of its own, since the scale is chosen when the program starts.
TEST_F(AppTest, AtOneHundredFiftyPercentTheWindowFitsTheScreenAndScrolls) {
    if (qEnvironmentVariableIsSet("OVELIN_FIT_CHILD")) {
        start(std::string("  "));
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        const QRect available = window().screen()->availableGeometry();
        ASSERT_LT(available.height(), 540) << "the screen is not the small one";
        EXPECT_TRUE(available.contains(window().frameGeometry())) << "the window runs off the screen";
        EXPECT_EQ(window().width(), 810);
        auto* scroll = window().findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
        QWidget* bottom = control(window(), ui::ControlRole::RunAfterBox);
        bottom->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QRect shown = QRect(bottom->mapTo(scroll->viewport(), QPoint(0, 0)), bottom->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the focused box is scrolled into view";
        return;
    }
    const QString screens = QString::fromStdString(m_dir.file("screens.json"));
    writeFile(screens.toStdString(),
              R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 800}]})");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVELIN_FIT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=AppTest.AtOneHundredFiftyPercentTheWindowFitsTheScreenAndScrolls")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// About names the product whatever the deployment's title, and gives the facts a user quotes
// when asking for help (the catalogue in use and the aria2 the downloads run) in copyable text,
// with a close button.
TEST_F(AppTest, AboutWindowNamesTheProductAndTheFactsOfThisCopy) {
    serve("Soft.html", "[Config]\nstate=1\n[Type]\n1=A\n");
    start(m_server->url("Soft.html"), std::string("别的名字"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("别的名字"));
    bool seen = false;
    QString facts;
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (about == nullptr) {
            return;
        }
        seen = about->objectName() == QStringLiteral("关于") &&
               about->findChild<QLabel*>(QStringLiteral("关于标题"))->text() ==
                   QStringLiteral("Ovelin软件商店") &&
               about->findChild<QLabel*>(QStringLiteral("关于图片"))->pixmap().size() == QSize(48, 48);
        auto* details = about->findChild<QPlainTextEdit*>(QStringLiteral("关于详细信息"));
        facts = details != nullptr ? details->toPlainText() : QString();
        auto* close = about->findChild<QPushButton*>(QStringLiteral("关于关闭"));
        if (close != nullptr) close->click();  // the button closes the window: exec returns
    });
    window().OnAboutSelected();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(facts.contains(QStringLiteral("许可证：GNU GPL 3.0"))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("主页：https://store.ovelin.net/"))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("目录来源：") + QString::fromStdString(m_server->url("Soft.html"))))
        << facts.toStdString();
    EXPECT_TRUE(facts.contains(QRegularExpression(QStringLiteral("aria2：\\d+\\.\\d+")))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("Qt：") + QStringLiteral(QT_VERSION_STR))) << facts.toStdString();
}

TEST(AboutFacts, WhatIsNotKnownIsSaid) {
    const QString text = AboutWindow::factsText({});
    EXPECT_TRUE(text.contains(QStringLiteral("目录来源：尚未读取"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("aria2：未找到"))) << text.toStdString();
}

// The loader thread waits for the window thread in every view call. Closing the window while
// it waits (the window thread never got round to the call) must release it, or ending the
// program would wait for ever.
TEST_F(AppTest, ClosingReleasesALoaderWaitingForTheWindow) {
    // Holds back the loader's calls to the window thread, as a window thread busy elsewhere would.
    class HeldViewCalls : public QObject {
      public:
        bool eventFilter(QObject* target, QEvent* event) override {
            if (event->type() != QEvent::MetaCall || dynamic_cast<QtCatalogueView*>(target) == nullptr)
                return false;
            held = true;
            return true;
        }
        bool held = false;
    } holder;
    qApp->installEventFilter(&holder);
    serve("Soft.html", demoCatalogue(m_server->port()));
    startWithoutWaiting(m_server->url("Soft.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.held; }, 60000));  // the loader now waits
    EXPECT_TRUE(m_app->loading());
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    m_app->waitForLoader();  // returns only when the loader has let go
    EXPECT_EQ(tiles(), 0);   // nothing reached the widgets after the close
    m_app.reset();           // joins the loader thread
}

// The whole road of a normal-mode download through the window: the tile's button, aria2 on
// the local server, the completion message, back to the catalogue page.
TEST_F(AppTest, TileButtonDownloadsTheEntryWithAria2) {
    const std::string downloads = useDownloadFolder();
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:2M"});
    serve("Soft.html", demoCatalogue(files.port()));
    start(files.url("Soft.html"));
    clickCategory(1);
    ASSERT_EQ(m_app->state().Grid.GetTile(1).title, "Windows 10 企业版");

    ui::NoticeBar* finished = window().noticeBar();
    clickTileButton(1);
    // The window is active: the outcome is a notice in it, not a box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished->isVisible(); }, 120000))
        << "no message after the download";
    EXPECT_EQ(finished->textLabel()->text(), QStringLiteral("Windows 10 企业版 下载完成！"));
    const std::string target = downloads + "/windows10.iso";
    EXPECT_EQ(readFile(target), readFile(m_dir.file("served/files/windows10.iso")));
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
}

// While one entry downloads and another waits, the menu still opens with what a running queue
// cannot change disabled (the reason in its tooltip), the tiles say what the queue does with
// their entries and the tab counts the active downloads.
TEST_F(AppTest, WhileDownloadsRunTheMenuTilesAndTabTellWhatTheQueueDoes) {
    useDownloadFolder();
    // No bus, whatever the machine has: no launcher entry can show the progress.
    m_bus = "unix:path=" + m_dir.file("no-bus");
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:8M", "files/windows7.iso:1M"});
    serve("Soft.html", withQuery(demoCatalogue(files.port()), "files/windows10.iso", "?rate=300000"));
    start(files.url("Soft.html"));
    clickCategory(1);
    ui::IconGrid& grid = m_app->state().Grid;
    ASSERT_EQ(grid.GetTile(1).title, "Windows 10 企业版");
    ASSERT_EQ(grid.GetTile(2).title, "Windows 7 旗舰版");
    const QString title = window().windowTitle();

    clickTileButton(1);
    ASSERT_EQ(window().tabs()->currentIndex(), 1);
    QTest::mouseClick(window().backToListButton(), Qt::LeftButton);
    ASSERT_EQ(window().tabs()->currentIndex(), 0);
    clickTileButton(2);
    EXPECT_EQ(window().tabs()->tabText(1), QStringLiteral("正在下载 (2)"));
    EXPECT_EQ(grid.GetTile(2).queueState, "排队中");
    EXPECT_EQ(grid.GetTile(0).queueState, "") << "an entry the queue does not hold";
    // Once aria2 reports, the running tile carries its percent, and so does the window title
    // (without a bus there is no launcher entry to show it; Wine has no taskbar either).
    const QRegularExpression running(QStringLiteral("^下载中 \\d+ %$"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return running.match(QString::fromStdString(grid.GetTile(1).queueState)).hasMatch(); }, 60000))
        << grid.GetTile(1).queueState;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window().windowTitle().endsWith(QStringLiteral("% - ") + title); }, 60000))
        << window().windowTitle().toStdString();

    // The menu from its button, on either page.
    auto* button = window().findChild<QAbstractButton*>(QStringLiteral("图形按钮9"));
    ASSERT_NE(button, nullptr);
    QMenu* menu = window().menu();
    for (int page : {0, 1}) {
        window().tabs()->setCurrentIndex(page);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible()) << "page " << page;
        EXPECT_TRUE(menu->toolTipsVisible());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            const bool locked = action == window().switchModeAction() ||
                                action->text() == QStringLiteral("设置下载目录") ||
                                action->text() == QStringLiteral("设置");
            EXPECT_EQ(action->isEnabled(), !locked) << action->text().toStdString();
            EXPECT_EQ(action->toolTip(),
                      locked ? QStringLiteral("下载进行中,完成后才能更改") : action->text())
                << action->text().toStdString();
        }
        menu->close();
    }
    EXPECT_TRUE(window().historyAction()->isEnabled());

    // Enter on a focused push button presses it: "返回列表" goes back to the list.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().tabs()->setCurrentIndex(1);
    window().backToListButton()->setFocus();
    ASSERT_TRUE(window().backToListButton()->hasFocus());
    QTest::keyClick(window().backToListButton(), Qt::Key_Return);
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
}

// In the multi-task mode the check list's rows say the same: the running entry its percent, the
// waiting one "排队中", in the row and in what a screen reader hears of it.
TEST_F(AppTest, CheckListRowsTellWhatTheQueueDoes) {
    useDownloadFolder();
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:8M", "files/windows7.iso:1M"});
    serve("Soft.html", withQuery(demoCatalogue(files.port()), "files/windows10.iso", "?rate=300000"));
    setUiType("2");
    start(files.url("Soft.html"));
    clickCategory(1);
    auto* rows = qobject_cast<ui::EntryCheckList*>(window().checkList());
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->isVisible());
    auto rowOf = [&](const QString& entry) {
        const auto found = rows->findItems(entry, Qt::MatchExactly, ui::EntryCheckList::kNameColumn);
        return found.isEmpty() ? -1 : rows->indexOfTopLevelItem(found.first());
    };
    const int ten = rowOf(QStringLiteral("Windows 10 企业版"));
    const int seven = rowOf(QStringLiteral("Windows 7 旗舰版"));
    ASSERT_GE(ten, 0);
    ASSERT_GE(seven, 0);
    rows->topLevelItem(ten)->setCheckState(0, Qt::Checked);
    rows->topLevelItem(seven)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(control(window(), ui::ControlRole::DownloadSelectedButton), Qt::LeftButton);
    ASSERT_EQ(window().tabs()->currentIndex(), 1);
    EXPECT_EQ(window().tabs()->tabText(1), QStringLiteral("正在下载 (2)"));
    EXPECT_EQ(rows->rowQueueState(seven), QStringLiteral("排队中"));
    const QRegularExpression running(QStringLiteral("^下载中 \\d+ %$"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.match(rows->rowQueueState(ten)).hasMatch(); }, 60000))
        << rows->rowQueueState(ten).toStdString();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(list, nullptr);
    bool heard = false;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row != nullptr && row->text(QAccessible::Name) == QStringLiteral("Windows 7 旗舰版")) {
            heard = row->text(QAccessible::Description).contains(QStringLiteral("排队中"));
        }
    }
    EXPECT_TRUE(heard) << "a screen reader hears the waiting row's state";
}

// Esc on the download page goes back to the list as "返回列表" does and cancels nothing; "取消下载"
// with nothing waiting stops the download without asking: aria2 ends and keeps its partial, the
// catalogue page returns with a note, and no failure is reported.
TEST_F(AppTest, EscOnTheDownloadPageGoesBackAndCancelStopsTheDownload) {
    const std::string downloads = useDownloadFolder();
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:8M"});
    serve("Soft.html", withQuery(demoCatalogue(files.port()), "files/windows10.iso", "?rate=500000"));
    start(files.url("Soft.html"));
    clickCategory(1);
    ASSERT_EQ(m_app->state().Grid.GetTile(1).title, "Windows 10 企业版");

    // Esc on the catalogue page does nothing.
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_EQ(window().tabs()->currentIndex(), 0);

    clickTileButton(1);
    ASSERT_EQ(window().tabs()->currentIndex(), 1);
    EXPECT_TRUE(window().cancelButton()->isVisible());
    const std::string target = downloads + "/windows10.iso";
    const std::string partial = target + ".part";  // aria2 writes beside the target
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(partial + ".aria2") && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(std::filesystem::exists(partial + ".aria2")) << "aria2 did not start";

    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
    // The download goes on: its partial keeps growing.
    const auto sizeAtEsc = std::filesystem::file_size(partial);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::file_size(partial) > sizeAtEsc; }, 60000))
        << "Esc stopped the download";
    EXPECT_TRUE(window().backToListButton()->isEnabled());
    window().showPage(1);
    QTest::mouseClick(window().cancelButton(), Qt::LeftButton);
    ui::NoticeBar* notice = window().noticeBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 120000));
    EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("已取消下载"));
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
    // aria2 ended the polite way: its partial and control file stay for the next attempt, and
    // nothing bears the target's name.
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_TRUE(std::filesystem::exists(partial + ".aria2"));
    EXPECT_LT(std::filesystem::file_size(partial), 8u << 20);
    EXPECT_FALSE(std::filesystem::exists(target));
    // A second Esc closes the notice and cancels nothing more.
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(notice->isVisible());
}

}  // namespace
}  // namespace ovelin::app

namespace ovelin::app {
namespace {

// While a request learns its file's size (the server keeps silent), the download page stays the
// download page: an empty category picked meanwhile changes only the catalogue page beneath it,
// and closing the window asks as during a download. The cancel button then ends the request at
// once.
TEST_F(AppTest, DuringTheSizeCheckThePageStaysAndClosingAsks) {
    const std::string downloads = useDownloadFolder();
    testing::TestServer files(m_dir.file("served"), {"files/windows10.iso:2M"});
    serve("Soft.html", withQuery(demoCatalogue(files.port()), "files/windows10.iso", "?delay_ms=120000"));
    start(files.url("Soft.html"));
    clickCategory(1);
    ASSERT_EQ(m_app->state().Grid.GetTile(1).title, "Windows 10 企业版");
    clickTileButton(1);
    ASSERT_EQ(window().tabs()->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const std::string& line : files.requests())
                if (line.find("windows10.iso?delay_ms") != std::string::npos) return true;
            return false;
        },
        30000))
        << "the size check never asked";

    clickCategory(3);  // no entries at all: the panel's state, under the download page
    EXPECT_EQ(panel().state(), State::Empty);
    EXPECT_FALSE(panelShown()) << "the status panel covers the download page";
    EXPECT_EQ(window().tabs()->currentIndex(), 1);
    EXPECT_TRUE(window().cancelButton()->isVisible());

    // The close asks; No keeps the window and the request.
    std::string question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible() && box->button(QMessageBox::No) != nullptr) {
                question = box->text().toStdString();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    answer.start(20);
    EXPECT_FALSE(window().close());
    answer.stop();
    EXPECT_EQ(question, "是否放弃当前正在下载的系统退出程序？");
    EXPECT_EQ(window().tabs()->currentIndex(), 1);

    QTest::mouseClick(window().cancelButton(), Qt::LeftButton);
    // The note: a notice when the window is active, else a box (the answered question may have
    // left the activation elsewhere).
    ui::NoticeBar* notice = window().noticeBar();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMessageBox* shown : window().findChildren<QMessageBox*>())
                if (shown->isVisible()) box = shown;
            return notice->isVisible() || box != nullptr;
        },
        30000));
    EXPECT_EQ(box != nullptr ? box->text() : notice->textLabel()->text(), QStringLiteral("已取消下载"));
    EXPECT_EQ(window().tabs()->currentIndex(), 0);
    // Back on the catalogue page, the panel shows what the category picked meanwhile holds.
    EXPECT_TRUE(panelShown());
    EXPECT_FALSE(panel().retryButton()->isVisibleTo(&panel()));
    notice->dismiss();
    if (box != nullptr) box->accept();
}

}  // namespace
}  // namespace ovelin::app
