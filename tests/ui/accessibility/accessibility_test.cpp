// What assistive tools and scaled screens get from the owner-drawn controls: tiles, their
// buttons and the check list's rows as named objects with actions, names that are the whole
// entry text whatever the catalogue holds, and pictures with detail at twice the pixels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/accessibility/accessible_factory.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/picture_button.h"
#include "ui/progress_track.h"

namespace ovelin::ui {
namespace {

// Encodes a solid 32x32 image of one colour as PNG bytes, used as each tile's picture.
std::string pngOf(const QColor& color) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class AccessibilityTest : public ::testing::Test {
  protected:
    // Installed once for the whole suite, so queryAccessibleInterface builds the owner-drawn
    // controls' interfaces through CreateAccessibleInterface.
    static void SetUpTestSuite() { QAccessible::installFactory(&CreateAccessibleInterface); }

    void SetUp() override {
        m_host = std::make_unique<QWidget>();
        m_host->resize(640, 520);
        m_list = new QListWidget(m_host.get());
        m_list->setGeometry(0, 0, 608, 490);
        m_grid = std::make_unique<IconGrid>();
        m_grid->Bind(m_host.get(), m_list);
        // Each click records the index of its tile, so tests compare m_clicks with the tiles they
        // pressed.
        m_grid->SetButtonHandler([this](int index) { m_clicks.push_back(index); });
        m_host->show();
        // Waiting until the window is exposed gives the tiles real geometry for rect checks and
        // rendering.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // The list widget's interface is the container, and each tile is one of its children.
    QAccessibleInterface* tiles() { return QAccessible::queryAccessibleInterface(m_list); }

    std::unique_ptr<QWidget> m_host;
    QListWidget* m_list = nullptr;
    std::unique_ptr<IconGrid> m_grid;
    std::vector<int> m_clicks;
};

struct NameCase {
    const char* what;
    std::string title;
    // In these tests kind 3 makes a tile with no button and kind 4 a tile with one download
    // button.
    int kind;
    QString name;  // what a screen reader reads
};

// Whatever the catalogue calls an entry, its tile and its button are named with the whole text
// the tile shows (not the elided one), never with nothing.
TEST_F(AccessibilityTest, TilesAreNamedWithTheWholeEntryText) {
    // The 3000-character title is far longer than a tile can show, yet the name must keep all of
    // it.
    const std::string longName(3000, 'x');
    // Empty or blank-only titles take the fixed placeholder name. Tab and CR LF each become one
    // blank, and \x01 and \x7f are dropped, so "A\tB\r\nC\x01D\x7f" is read as "A B CD".
    const NameCase cases[] = {
        {"plain", "7-Zip 压缩工具", 4, QStringLiteral("7-Zip 压缩工具")},
        {"empty", "", 4, QStringLiteral("未命名条目")},
        {"blanks only", "   ", 4, QStringLiteral("未命名条目")},
        {"very long", longName, 4, QString::fromStdString(longName)},
        {"control characters",
         "A\tB\r\nC\x01"
         "D\x7f",
         4, QStringLiteral("A B CD")},
        {"mixed scripts", "Windows 系统 Система عربي ✓", 4, QStringLiteral("Windows 系统 Система عربي ✓")},
        {"information entry", "公告", 3, QStringLiteral("公告")},
    };
    for (const NameCase& c : cases) {
        // Every tile gets the same description, and its CR LF line break is read as a comma
        // separator.
        m_grid->AddTile(pngOf(Qt::red), c.title, "描述一\r\n更新日期:2024-05-01  大小:4.5MB", c.kind);
    }
    QAccessibleInterface* list = tiles();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    // There is one child per tile, in the order the tiles were added.
    ASSERT_EQ(list->childCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list->childCount(); ++i) {
        const NameCase& c = cases[i];
        QAccessibleInterface* tile = list->child(i);
        ASSERT_NE(tile, nullptr) << c.what;
        // indexOfChild must map each tile back to i, so tools can walk the list in both
        // directions.
        EXPECT_EQ(list->indexOfChild(tile), i) << c.what;
        EXPECT_EQ(tile->role(), QAccessible::ListItem) << c.what;
        EXPECT_EQ(tile->text(QAccessible::Name), c.name) << c.what;
        EXPECT_EQ(tile->text(QAccessible::Description),
                  QStringLiteral("描述一，更新日期:2024-05-01  大小:4.5MB"))
            << c.what;
        EXPECT_EQ(tile->parent(), list) << c.what;
        if (c.kind == 3) {
            EXPECT_EQ(tile->childCount(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(tile->childCount(), 1) << c.what;
        QAccessibleInterface* button = tile->child(0);
        EXPECT_EQ(button->role(), QAccessible::PushButton) << c.what;
        // The button name is a fixed prefix followed by the tile's full name, so buttons on tiles
        // with equal layouts still differ.
        EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("下载软件 ") + c.name) << c.what;
        EXPECT_EQ(button->parent(), tile) << c.what;
        ASSERT_NE(button->actionInterface(), nullptr) << c.what;
        EXPECT_EQ(button->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        // The button's rectangle lies inside its tile's rectangle.
        EXPECT_TRUE(tile->rect().contains(button->rect())) << c.what;
    }
}

// The button's press action does what a click does, once the caller has its answer; a refill
// makes the old objects invalid instead of pointing them at other entries.
TEST_F(AccessibilityTest, TheTileButtonsPressActionClicksItAndARefillRetiresOldTiles) {
    m_grid->AddTile(pngOf(Qt::red), "甲", "d", 4);
    m_grid->AddTile(pngOf(Qt::red), "乙", "d", 4);
    QAccessibleInterface* button = tiles()->child(1)->child(0);
    ASSERT_NE(button, nullptr);
    // doAction only queues the click. QTRY_COMPARE below spins the event loop for up to 10 s,
    // until index 1 (the second tile) arrives.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(m_clicks.empty()) << "the click waits until the tool's call has returned";
    QTRY_COMPARE_WITH_TIMEOUT(m_clicks, std::vector<int>{1}, 10000);

    // The id is taken before ClearTiles, so afterwards the test can check that the registry no
    // longer resolves it.
    const QAccessible::Id oldTile = QAccessible::uniqueId(tiles()->child(0));
    m_grid->ClearTiles();
    m_grid->AddTile(pngOf(Qt::red), "丙", "d", 3);
    QAccessibleInterface* fresh = tiles()->child(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(QAccessible::Name), QStringLiteral("丙"));
    EXPECT_EQ(fresh->childCount(), 0);
    EXPECT_EQ(QAccessible::accessibleInterface(oldTile), nullptr) << "the old tile is gone";
}

// Enter or Space on the current tile downloads it; arrows, Home and End move between tiles.
TEST_F(AccessibilityTest, KeysMoveBetweenTilesAndPressTheCurrentOne) {
    for (const char* name : {"一", "二", "三", "四"}) {
        m_grid->AddTile(pngOf(Qt::red), name, "d", 4);
    }
    m_list->setFocus();
    m_list->setCurrentRow(0);
    // Down moves from row 0 to row 1, and End moves to row 3, the last of four rows.
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(m_list->currentRow(), 1);
    QTest::keyClick(m_list, Qt::Key_End);
    EXPECT_EQ(m_list->currentRow(), 3);
    // Return presses tile 3, Home moves to row 0, and Space presses tile 0. Unlike the
    // accessibility action, these clicks arrive at once, so m_clicks is checked without waiting.
    QTest::keyClick(m_list, Qt::Key_Return);
    QTest::keyClick(m_list, Qt::Key_Home);
    QTest::keyClick(m_list, Qt::Key_Space);
    EXPECT_EQ(m_clicks, (std::vector<int>{3, 0}));
    // After Home, focusChild reports row 0 as the focused tile.
    QAccessibleInterface* focused = tiles()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("一"));
    EXPECT_TRUE(focused->state().focused);
}

// Each row of the check list is a check box named after its entry; Space and the toggle action
// tick it, Ctrl+A asks for all.
TEST_F(AccessibilityTest, CheckListRowsAreCheckBoxesNamedAfterTheirEntries) {
    EntryCheckList list(m_host.get());
    // The columns are the check box, then name (column 1), date, size and description; the
    // description column stays empty here.
    list.setColumnCount(5);
    list.setHeaderLabels({QString(), QStringLiteral("软件名称"), QStringLiteral("日期"),
                          QStringLiteral("大小"), QStringLiteral("描述")});
    // The empty name and the full-width text with CR LF check that rows follow the same
    // placeholder and line-break rules as tiles.
    for (const QString& name : {QStringLiteral("7-Zip"), QString(), QStringLiteral("Ａ\r\nＢ")}) {
        auto* item = new QTreeWidgetItem;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, name);
        item->setText(2, QStringLiteral("2024-05-01"));
        item->setText(3, QStringLiteral("4.5MB"));
        list.addTopLevelItem(item);
    }
    list.show();
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(rows->childCount(), 3);
    const QString names[] = {QStringLiteral("7-Zip"), QStringLiteral("未命名条目"), QStringLiteral("Ａ Ｂ")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = rows->child(i);
        EXPECT_EQ(row->role(), QAccessible::CheckBox);
        EXPECT_EQ(row->text(QAccessible::Name), names[i]);
        // The description joins the date and size columns with their header labels; the empty
        // description column is left out.
        EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("日期:2024-05-01，大小:4.5MB"));
        EXPECT_TRUE(row->state().checkable);
        EXPECT_FALSE(row->state().checked);
    }
    rows->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(rows->child(2)->state().checked);
    list.setFocus();
    list.setCurrentItem(list.topLevelItem(0));
    // Space on the current row ticks it, and the row's accessible state follows: checked and
    // focused.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(list.topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(rows->child(0)->state().checked);
    EXPECT_TRUE(rows->child(0)->state().focused);
    int tickAll = 0;
    QObject::connect(&list, &EntryCheckList::tickAllRequested, [&tickAll] { ++tickAll; });
    // Ctrl+A is reported through tickAllRequested, once per press.
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tickAll, 1);
}

TEST_F(AccessibilityTest, TheProgressBarReportsItsValue) {
    ProgressTrack track(m_host.get());
    track.setAccessibleName(QStringLiteral("下载进度"));
    track.setGeometry(0, 0, 560, 16);
    // A 1-pixel fill on a 560-pixel track reads as 0 on a 0 to 100 scale.
    track.fill()->setGeometry(0, 0, 1, 16);
    track.show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&track);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("下载进度"));
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    // 560 * 26 / 100 gives 145 pixels, which is 25.89% of 560. It is reported as 26, where
    // truncation would give 25.
    track.fill()->resize(560 * 26 / 100, 16);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 26);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("26%"));
}

// Pixels where the grey level steps by more than 32 from the left or upper neighbour: the edges
// of text, lines and shapes.
QSet<std::pair<int, int>> edgesOf(const QImage& image) {
    QSet<std::pair<int, int>> edges;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int here = qGray(image.pixel(x, y));
            // Only the left and upper neighbours are compared, so each step is counted once, at
            // the pixel after it.
            if ((x > 0 && std::abs(here - qGray(image.pixel(x - 1, y))) > 32) ||
                (y > 0 && std::abs(here - qGray(image.pixel(x, y - 1))) > 32)) {
                edges.insert({x, y});
            }
        }
    }
    return edges;
}

// The same area drawn at pixel ratios 1 and 2. A picture that was only blown up has its edges
// where a 2x nearest-neighbour blow-up of the plain drawing has them (blocks), or few more (a
// smoothed blow-up); one drawn for the pixels has many edges of its own.
void expectDetailAtDoubleSize(const QImage& one, const QImage& two, const char* what) {
    ASSERT_EQ(two.size(), one.size() * 2) << what;
    // blocks holds the edges of a nearest-neighbour 2x blow-up of the ratio-1 render, and blurred
    // holds those of a smoothed 2x blow-up.
    const auto blocks = edgesOf(one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const auto blurred = edgesOf(one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const auto drawn = edgesOf(two);
    // The set differences count the edges that only the real 2x drawing, or only the smoothed
    // blow-up, has.
    const qsizetype ownEdges = (drawn - blocks).size();
    const qsizetype blurEdges = (blurred - blocks).size();
    // The three counts are printed so a failing run shows how far from the thresholds it was.
    std::printf("%s: %lld edges in the blow-up, %lld new in the drawing, %lld new in a smoothed blow-up\n",
                what, static_cast<long long>(blocks.size()), static_cast<long long>(ownEdges),
                static_cast<long long>(blurEdges));
    // For example, 400 block edges need more than 100 new edges in the drawing, and those must
    // also exceed twice the new edges of a smoothed blow-up.
    EXPECT_GT(ownEdges, blocks.size() / 4) << what << ": no more than a blow-up of the plain picture";
    EXPECT_GT(ownEdges, 2 * blurEdges) << what << ": no sharper than a smoothed blow-up";
}

QImage render(QWidget* widget, const QRect& area, qreal ratio) {
    // The image has area size times ratio pixels. With the device pixel ratio set, the widget
    // paints in logical coordinates at that density; resetting the ratio to 1 afterwards lets
    // scaling and comparison work in raw pixels.
    QImage image(area.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(area));
    image.setDevicePixelRatio(1);
    return image;
}

TEST_F(AccessibilityTest, AtTwiceThePixelsTileButtonsAndPictureButtonsHaveDetail) {
    m_grid->AddTile(pngOf(Qt::red), "7-Zip 压缩工具", "描述\r\n更新日期:2024  大小:1MB", 4);
    // Processing events lets the grid lay out the tile, so buttonRect(0) gives a real rectangle.
    QApplication::processEvents();
    const QRect button = m_grid->buttonRect(0);
    ASSERT_FALSE(button.isEmpty());
    QWidget* viewport = m_list->viewport();
    expectDetailAtDoubleSize(render(viewport, button, 1), render(viewport, button, 2), "tile button");

    for (const char* base : {"close_button", "cancel_button"}) {
        PictureButton picture(m_host.get());
        // Each built-in picture set must load, and each button is rendered at its size hint at
        // both ratios.
        ASSERT_TRUE(picture.setBuiltInPictures(base));
        picture.resize(picture.sizeHint());
        expectDetailAtDoubleSize(render(&picture, picture.rect(), 1), render(&picture, picture.rect(), 2),
                                 base);
    }
}

}  // namespace
}  // namespace ovelin::ui
