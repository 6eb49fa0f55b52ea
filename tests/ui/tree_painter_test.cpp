/*
 * Tests TreePainter on a QTreeWidget by checking grabbed pixels. The fixture builds a 200 x 452
 * headerless tree with four top-level items: the fourth has one child and stays collapsed. It then
 * adds a fifth item that has one child and is expanded. attachAndShow attaches the painter, sets
 * white-on-blue selected colours, and shows the tree before the tests grab its viewport. The tests
 * cover the Attach rules, the colours read at Attach, row height and the selection bar, the expand
 * triangles, image placement, and names that end before the row's edge.
 */
#include "ui/tree_painter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "ui/drawing/colors.h"

namespace ovelin::ui {
namespace {

// Equals the selected back colour passed in attachAndShow, so a pixel of exactly this value marks
// the current row's bar.
const QColor kBlue(26, 155, 249);

class TreePainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_tree = std::make_unique<QTreeWidget>();
        m_tree->setObjectName(QStringLiteral("树型框1"));
        m_tree->resize(200, 452);
        m_tree->setHeaderHidden(true);
        for (const char* name : {"操作系统", "常用软件", "工具 && 驱动", "分组"}) {
            m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(name)}));
        }
        // Item 3 gets a child and is never expanded, so it carries a collapsed triangle; the fifth
        // item is expanded before attach.
        m_group = m_tree->topLevelItem(3);
        m_group->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("子项")}));
        m_expandedGroup = new QTreeWidgetItem(QStringList{QStringLiteral("展开")});
        m_tree->addTopLevelItem(m_expandedGroup);
        m_expandedGroup->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("子项")}));
        m_expandedGroup->setExpanded(true);
    }

    void attachAndShow() {
        // ASSERT in a void helper returns only from the helper, not from the calling test.
        ASSERT_TRUE(m_painter.Attach(m_tree.get()));
        m_painter.SetSelectedColors(Rgb(255, 255, 255), Rgb(26, 155, 249));
        m_tree->show();
        // Waiting for exposure makes the grab below show painted rows rather than a blank widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_tree.get()));
    }
    // The grab covers only the viewport, so rows start at y = 0 and the tree's frame is left out.
    QImage shot() { return m_tree->viewport()->grab().toImage(); }
    QRect rowOf(QTreeWidgetItem* item) const { return m_tree->visualItemRect(item); }

    // The 16 x 16 triangle box of a tree without images: right edge at label.left - 6.
    QRect markBox(QTreeWidgetItem* item) const {
        // For a 32-pixel row the box top is cell.top + 8, and its left is label.left - 22, which
        // is cell.left - 19.
        const QRect cell = rowOf(item);
        const int labelLeft = cell.left() + 3;
        return {labelLeft - 6 - 16, cell.top() + (cell.height() - 16) / 2, 16, 16};
    }

    std::unique_ptr<QTreeWidget> m_tree;
    QTreeWidgetItem* m_group = nullptr;
    QTreeWidgetItem* m_expandedGroup = nullptr;
    TreePainter m_painter;
};

// Attach refuses null, refuses a second tree while one is attached (even the same one again), and
// accepts a new tree once the attached one has been destroyed.
TEST_F(TreePainterTest, AttachesToOneLiveTreeAtATime) {
    EXPECT_FALSE(m_painter.Attach(nullptr));
    EXPECT_TRUE(m_painter.Attach(m_tree.get()));
    QTreeWidget other;
    EXPECT_FALSE(m_painter.Attach(&other));
    EXPECT_FALSE(m_painter.Attach(m_tree.get()));
    m_tree.reset();
    EXPECT_TRUE(m_painter.Attach(&other)) << "the first tree is gone";
}

TEST_F(TreePainterTest, ReadsColoursAtAttachAndKeepsUnsetOnesAsMinusOne) {
    ASSERT_TRUE(m_painter.Attach(m_tree.get()));
    // A tree whose palette was never set reports -1 for each colour.
    EXPECT_EQ(m_painter.backColor(), -1);
    EXPECT_EQ(m_painter.normalBackColor(), -1);
    EXPECT_EQ(m_painter.normalTextColor(), -1);
    EXPECT_EQ(m_painter.lineColor(), -1);

    QTreeWidget coloured;
    QPalette palette = coloured.palette();
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    palette.setColor(QPalette::Text, QColor(200, 0, 100));
    coloured.setPalette(palette);
    TreePainter second;
    // With Base and Text set on the palette, Base becomes both back colours and Text becomes both
    // the text and line colours.
    ASSERT_TRUE(second.Attach(&coloured));
    EXPECT_EQ(second.backColor(), Rgb(10, 20, 30));
    EXPECT_EQ(second.normalBackColor(), Rgb(10, 20, 30));
    EXPECT_EQ(second.normalTextColor(), Rgb(200, 0, 100));
    EXPECT_EQ(second.lineColor(), Rgb(200, 0, 100));

    // The first argument is the text colour and the second the back colour, as the checks below
    // show.
    second.SetNormalColors(Rgb(1, 2, 3), Rgb(4, 5, 6));
    EXPECT_EQ(second.normalTextColor(), Rgb(1, 2, 3));
    EXPECT_EQ(second.normalBackColor(), Rgb(4, 5, 6));
    EXPECT_EQ(second.lineColor(), Rgb(200, 0, 100)) << "the line colour stays the one read at Attach";
}

TEST_F(TreePainterTest, RowsAre32PixelsAndOnlyTheCurrentRowGetsTheFullWidthBar) {
    m_tree->setCurrentItem(m_tree->topLevelItem(1));
    attachAndShow();
    // Rows are 32 pixels tall, so item 1 spans y = 32..63. The bar must cover that band at both
    // edges and in the middle, with white at y = 31 and y = 64.
    EXPECT_EQ(rowOf(m_tree->topLevelItem(0)).height(), 32);
    EXPECT_EQ(rowOf(m_tree->topLevelItem(1)).top(), 32);
    const QImage image = shot();
    const int width = m_tree->viewport()->width();
    for (const int x : {0, 5, width / 2, width - 1}) {
        EXPECT_EQ(image.pixelColor(x, 32), kBlue) << x;
        EXPECT_EQ(image.pixelColor(x, 63), kBlue) << x;
        EXPECT_EQ(image.pixelColor(x, 64), QColor(Qt::white)) << x;
        EXPECT_EQ(image.pixelColor(x, 31), QColor(Qt::white)) << x;
    }
    // The selected label is white on the bar, the others dark on white.
    const auto count = [&](QRect area, auto predicate) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += predicate(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    // The label starts 3 pixels right of the cell's left. More than 20 light pixels on the blue
    // bar means the current label is drawn light.
    const QRect label1(rowOf(m_tree->topLevelItem(1)).left() + 3, 32, 80, 32);
    EXPECT_GT(count(label1, [](QColor c) { return c.lightness() > 200; }), 20);
    const QRect label0(rowOf(m_tree->topLevelItem(0)).left() + 3, 0, 80, 32);
    EXPECT_GT(count(label0, [](QColor c) { return c.lightness() < 100; }), 20);
    // Labels are centred vertically: nothing dark in the top and bottom eight rows.
    EXPECT_EQ(count(QRect(label0.left(), 0, 80, 8), [](QColor c) { return c.lightness() < 200; }), 0);
    EXPECT_EQ(count(QRect(label0.left(), 24, 80, 8), [](QColor c) { return c.lightness() < 200; }), 0);
}

TEST_F(TreePainterTest, TrianglesMarkCollapsedAndExpandedItems) {
    attachAndShow();
    const QImage image = shot();
    // Triangle pixels are matched by exact equality with the palette's Text colour, so
    // anti-aliased edges don't count.
    const QColor line = m_tree->palette().color(QPalette::Text);
    // Returns the offsets of matching pixels from the box's top-left corner, in row-major order,
    // matching the order of the expected lists.
    const auto marked = [&](QTreeWidgetItem* item) {
        std::vector<QPoint> points;
        const QRect box = markBox(item);
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (image.pixelColor(x, y) == line) {
                    points.push_back(QPoint(x, y) - box.topLeft());
                }
            }
        }
        return points;
    };
    // Collapsed: x = (16 - 3) / 2 = 6, y = (16 - 5) / 2 = 5; columns of 5, 3 and 1 pixels.
    const std::vector<QPoint> right = {{6, 5}, {6, 6}, {7, 6}, {6, 7}, {7, 7},
                                       {8, 7}, {6, 8}, {7, 8}, {6, 9}};
    // Expanded: x = (16 - 5) / 2 = 5, y = (16 - 3) / 2 = 6; rows of 5, 3 and 1 pixels.
    const std::vector<QPoint> down = {{5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {6, 7}, {7, 7}, {8, 7}, {7, 8}};
    // Item 3 has a child and is collapsed, so it points right; the expanded fifth item points
    // down.
    EXPECT_EQ(marked(m_group), right);
    EXPECT_EQ(marked(m_expandedGroup), down);
    EXPECT_TRUE(marked(m_tree->topLevelItem(0)).empty()) << "a leaf has no triangle";
}

TEST_F(TreePainterTest, ImagesSitBeforeTheLabelAndItemsWithoutImageKeepTheLayout) {
    m_tree->setIconSize(QSize(16, 16));
    QPixmap red(16, 16);
    red.fill(QColor(230, 10, 10));
    m_tree->topLevelItem(0)->setIcon(0, QIcon(red));
    attachAndShow();
    const QImage image = shot();
    const QRect cell0 = rowOf(m_tree->topLevelItem(0));
    const QRect cell1 = rowOf(m_tree->topLevelItem(1));
    // label.left = cell.left + 3 + 16 + 3; image box = (label.left - 19, row middle - 8, 16 x 16).
    const QPoint imageTopLeft(cell0.left() + 3, cell0.top() + 8);
    EXPECT_EQ(image.pixelColor(imageTopLeft), QColor(230, 10, 10));
    EXPECT_EQ(image.pixelColor(imageTopLeft + QPoint(15, 15)), QColor(230, 10, 10));
    // Offset (16, 8) is one pixel past the image's right edge, in the gap before the label, so it
    // must not be red. This shows the image isn't stretched.
    EXPECT_NE(image.pixelColor(imageTopLeft + QPoint(16, 8)), QColor(230, 10, 10));
    // Item 1 has no image, so the same spot stays white. Equal cell lefts show the rows are not
    // shifted either.
    EXPECT_EQ(image.pixelColor(cell1.left() + 3, cell1.top() + 8), QColor(Qt::white));
    EXPECT_EQ(cell0.left(), cell1.left());
}

TEST_F(TreePainterTest, SavesScreenshotForReview) {
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    attachAndShow();
    const QString folder = QStringLiteral(OVELIN_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    // This grabs the whole tree including its frame, so the viewport point (1, 1) is mapped into
    // tree coordinates. Item 0 is current, so that point is blue.
    const QImage image = m_tree->grab().toImage();
    EXPECT_EQ(image.pixelColor(m_tree->viewport()->mapTo(m_tree.get(), QPoint(1, 1))), kBlue);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/category_tree.png")));
}

}  // namespace
}  // namespace ovelin::ui

namespace ovelin::ui {
namespace {

// A category name wider than the tree ends in "…" inside the row instead of being cut at its edge.
TEST_F(TreePainterTest, LongNamesEndBeforeTheRowsEdge) {
    auto* item = new QTreeWidgetItem(
        QStringList{QStringLiteral("一个名字非常非常长的分类，比这棵树宽得多 Long Category")});
    // The long item goes in at index 0, and item 1 is made current, so the long row is drawn dark
    // on white.
    m_tree->insertTopLevelItem(0, item);
    m_tree->setCurrentItem(m_tree->topLevelItem(1));  // dark text on white
    attachAndShow();
    const QImage image = shot();
    const QRect row = rowOf(item);
    const int width = m_tree->viewport()->width();
    // Counts pixels with lightness below 128 in the row, over columns [left, right).
    const auto dark = [&](int left, int right) {
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = left; x < right; ++x) n += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
        }
        return n;
    };
    // Nothing dark may appear in the last 3 columns, yet more than 5 dark pixels must appear just
    // before them. This shows the text reaches close to the edge and stops there.
    EXPECT_EQ(dark(width - 3, width), 0) << "the name runs to the edge";
    EXPECT_GT(dark(width - 40, width - 3), 5) << "the name stops well before the edge";
}

}  // namespace
}  // namespace ovelin::ui
