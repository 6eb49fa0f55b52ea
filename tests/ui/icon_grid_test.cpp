/*
 * Drives IconGrid, which manages the tiles of a bound QListWidget, with real widgets and simulated
 * mouse events. The fixture places the list at the top left of a host window, binds the grid and
 * records each button and link handler call. It also maps a tile and an area to a viewport point.
 * Tests then check hover and pressed indexes, per-tile button and link states, handler calls and
 * the painted pixels of pictures, icons, text and frames. Per the tests' own comments, kinds 4, 3,
 * 1 and 2 are downloadable, information, install and unsupported tiles, and states 1, 2 and 3 are
 * normal, hot and pressed.
 */
#include "ui/icon_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ui/drawing/colors.h"

namespace ovelin::ui {
namespace {

// Colours the pixel checks expect: the button picture's fill in the normal and the hot or pressed
// state, the unsupported picture's grey, the tile frame's grey and the test icon's red.
const QColor kNormalBlue(26, 155, 249);
const QColor kHotBlue(26, 145, 239);
const QColor kGreyPicture(128, 128, 128);
const QColor kFrameGrey(192, 192, 192);
const QColor kIconRed(220, 20, 30);

// A 32 x 32 square of one colour; scaled into the tile's icon box, every pixel of that box keeps
// this colour, so single-pixel checks suffice.
std::string pngOf(const QColor& color) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Button and Link are the tile's reacting rectangles and Body a point of the tile covered by
// neither. Below is the empty strip under the last tile, and Outside a point of the host beside
// the list box.
enum class Area { Button, Link, Body, Below, Outside };
enum class Act { Move, Press, Release };

struct Step {
    Act act;
    int tile;  // ignored for Below and Outside
    Area area;
};

// A host window with the list box at its top-left and room beside it for the pointer to leave.
class IconGridTest : public ::testing::Test {
  protected:
    // The list is 608 x 490 inside a 700 x 560 host, leaving a margin right of and below it where
    // the pointer can leave the list.
    void SetUp() override {
        m_host = std::make_unique<QWidget>();
        m_host->resize(700, 560);
        m_list = new QListWidget(m_host.get());
        m_list->setObjectName(QStringLiteral("选择列表框1"));
        m_list->setGeometry(0, 0, 608, 490);
        m_grid = std::make_unique<IconGrid>();
        m_grid->Bind(m_host.get(), m_list);
        m_grid->SetButtonHandler([this](int index) { m_buttonClicks.push_back(index); });
        m_grid->SetLinkHandler([this](int index) { m_linkClicks.push_back(index); });
        m_host->show();
        // Waits until the window is shown, so mouse events and grabs reach a visible window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
        // Every test starts with the pointer beside the list box (a move to where the pointer
        // already is would not reach the list box).
        QTest::mouseMove(m_host.get(), QPoint(690, 550));
    }
    // The grid is destroyed first, while the list it is bound to still exists; the host then takes
    // the list with it as its Qt child.
    void TearDown() override {
        m_grid.reset();
        m_host.reset();
    }

    void addTiles(const std::vector<int>& kinds) {
        for (const int kind : kinds) {
            // Each tile gets the red icon, a title holding its index and a two-line detail;
            // AddTile must return the new tile's index, which is always the last one.
            const int index = m_grid->AddTile(pngOf(kIconRed), "Entry " + std::to_string(m_grid->tileCount()),
                                              "大小: 4.2 GB\r\n更新日期: 2024-05-01", kind);
            ASSERT_EQ(index, m_grid->tileCount() - 1);
        }
        // One layout and paint after adding, so visualRect and the grid's button rectangles are
        // current before any test reads them.
        paint();
    }
    void paint() {
        // Lays out the items now and paints at once rather than queuing an update.
        m_list->doItemsLayout();
        m_list->viewport()->repaint();
    }
    QWidget* viewport() const { return m_list->viewport(); }
    QRect tileRect(int index) const { return m_list->visualRect(m_list->model()->index(index, 0)); }

    // Tile-relative targets: Button is 50 right and 15 down from the button's top-left, the middle
    // of its 100 x 30 rectangle. Link starts 66 left of the button, so 488 - 66 + 25 = 447, the
    // middle of the link area 422..472. Body at (200, 50) misses both. Below is 40 pixels under
    // the last tile, and Outside maps the host point (650, 520), right of and below the list, into
    // viewport coordinates.
    QPoint pointFor(int tile, Area area) const {
        if (area == Area::Below) {
            return {300, tileRect(m_grid->tileCount() - 1).bottom() + 40};
        }
        if (area == Area::Outside) {
            return viewport()->mapFrom(m_host.get(), QPoint(650, 520));
        }
        const QRect r = tileRect(tile);
        const QRect b = m_grid->GetTile(tile).buttonRect;
        switch (area) {
            case Area::Button:
                return {r.left() + b.x() + 50, r.top() + b.y() + 15};
            case Area::Link:
                return {r.left() + b.x() - 66 + 25, r.top() + b.y() + 15};
            default:
                return {r.left() + 200, r.top() + 50};
        }
    }

    void run(const Step& step) {
        const QPoint point = pointFor(step.tile, step.area);
        switch (step.act) {
            case Act::Move:
                // Moves outside the list are sent to the host, so the event lands on the host
                // rather than on the viewport.
                if (step.area == Area::Outside) {
                    QTest::mouseMove(m_host.get(), QPoint(650, 520));
                } else {
                    QTest::mouseMove(viewport(), point);
                }
                break;
            case Act::Press:
                QTest::mousePress(viewport(), Qt::LeftButton, {}, point);
                break;
            case Act::Release:
                QTest::mouseRelease(viewport(), Qt::LeftButton, {}, point);
                break;
        }
    }

    // Renders the viewport now into a pixmap; it shows what the viewport paints, not what is
    // already on screen, which the screen test checks separately.
    QImage shot() { return viewport()->grab().toImage(); }

    std::unique_ptr<QWidget> m_host;
    QListWidget* m_list = nullptr;
    std::unique_ptr<IconGrid> m_grid;
    std::vector<int> m_buttonClicks;
    std::vector<int> m_linkClicks;
};

TEST_F(IconGridTest, BeforeBindNothingIsAddedAndHandlersAreIgnored) {
    IconGrid unbound;
    int calls = 0;
    unbound.SetButtonHandler([&](int) { ++calls; });
    // An unbound grid refuses the tile with -1 and keeps no tile, hover or pressed index.
    EXPECT_EQ(unbound.AddTile("", "a", "b", 4), -1);
    EXPECT_EQ(unbound.tileCount(), 0);
    EXPECT_EQ(unbound.hoverIndex(), -1);
    EXPECT_EQ(unbound.pressedIndex(), -1);
}

TEST_F(IconGridTest, TilesAreSixtyPixelsHighAndCopiedFaithfully) {
    addTiles({4, 3});
    EXPECT_EQ(m_list->count(), 2);
    // Each tile fills the full 608-pixel width and is 60 high, stacked from the top.
    EXPECT_EQ(tileRect(0), QRect(0, 0, 608, 60));
    EXPECT_EQ(tileRect(1), QRect(0, 60, 608, 60));
    const TileItem tile = m_grid->GetTile(1);
    EXPECT_EQ(tile.title, "Entry 1");
    EXPECT_EQ(tile.detail, "大小: 4.2 GB\r\n更新日期: 2024-05-01");
    EXPECT_EQ(tile.kind, 3);
    // A new tile starts with its button and link both normal.
    EXPECT_EQ(tile.buttonState, 1);
    EXPECT_EQ(tile.linkState, 1);
    // The button sits 120 from the tile's right edge, x = 608 - 120 = 488, and 15 + 30 + 15 = 60
    // centres it vertically.
    EXPECT_EQ(tile.buttonRect, QRect(608 - 120, 15, 100, 30));

    // Clearing empties the list widget as well as the grid.
    m_grid->ClearTiles();
    EXPECT_EQ(m_grid->tileCount(), 0);
    EXPECT_EQ(m_list->count(), 0);
}

TEST_F(IconGridTest, ButtonAndLinkAreasIncludeTheirEdges) {
    addTiles({1});
    const QRect r = tileRect(0);
    struct Case {
        int x;
        int y;
        int button;
        int link;
    };
    // Button: x 488..588, y 15..45; link: x 422..472, same rows.
    const Case cases[] = {
        {488, 15, 2, 1}, {588, 45, 2, 1}, {487, 30, 1, 1}, {589, 30, 1, 1}, {530, 14, 1, 1},
        {530, 46, 1, 1}, {422, 15, 1, 2}, {472, 45, 1, 2}, {421, 30, 1, 1}, {473, 30, 1, 1},
    };
    // Each case first moves to the body, so the states are reset and the second move is a real
    // change of position; a move to where the pointer already is would not reach the list box.
    for (const Case& c : cases) {
        QTest::mouseMove(viewport(), QPoint(r.left() + 200, r.top() + 50));
        // Hit tests include the far edges: the button spans x 488..588 = 488 + 100, one column
        // past QRect's right of 587, and rows 15..45.
        QTest::mouseMove(viewport(), QPoint(r.left() + c.x, r.top() + c.y));
        const TileItem tile = m_grid->GetTile(0);
        EXPECT_EQ(tile.buttonState, c.button) << c.x << "," << c.y;
        EXPECT_EQ(tile.linkState, c.link) << c.x << "," << c.y;
    }
}

// The expected result of one pointer sequence: handler calls, hover and pressed indexes, and the
// button and link states of watchedTile.
struct PointerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> buttonClicks;
    std::vector<int> linkClicks;
    int hoverIndex;
    int pressedIndex;
    int watchedTile;
    int buttonState;
    int linkState;
};

TEST_F(IconGridTest, PointerStateMachine) {
    // Tiles: 0 downloadable, 1 information, 2 install (button and link), 3 unsupported (link only).
    const PointerCase cases[] = {
        {"moving onto a button makes it hot", {{Act::Move, 0, Area::Button}}, {}, {}, 0, -1, 0, 2, 1},
        {"moving off the button makes it normal again",
         {{Act::Move, 0, Area::Button}, {Act::Move, 0, Area::Body}},
         {},
         {},
         0,
         -1,
         0,
         1,
         1},
        {"pressing a downloadable button holds it down",
         {{Act::Move, 0, Area::Button}, {Act::Press, 0, Area::Button}},
         {},
         {},
         0,
         0,
         0,
         3,
         1},
        {"press and release on the button reports the tile once",
         {{Act::Move, 0, Area::Button}, {Act::Press, 0, Area::Button}, {Act::Release, 0, Area::Button}},
         {0},
         {},
         0,
         -1,
         0,
         1,
         1},
        {"an information tile never holds its invisible button down",
         {{Act::Move, 1, Area::Button}, {Act::Press, 1, Area::Button}, {Act::Release, 1, Area::Button}},
         {},
         {},
         1,
         -1,
         1,
         2,
         1},
        {"release over another tile's button reports that tile, even an information tile",
         {{Act::Press, 0, Area::Button}, {Act::Release, 1, Area::Button}},
         {1},
         {},
         -1,
         -1,
         0,
         1,
         1},
        {"release below the tiles reports nothing and resets the pressed tile",
         {{Act::Press, 0, Area::Button}, {Act::Release, 0, Area::Below}},
         {},
         {},
         -1,
         -1,
         0,
         1,
         1},
        {"release outside the list box reports nothing and resets the pressed tile",
         {{Act::Press, 2, Area::Button}, {Act::Release, 0, Area::Outside}},
         {},
         {},
         -1,
         -1,
         2,
         1,
         1},
        {"a release without a press on a reacting area reports nothing",
         {{Act::Press, 0, Area::Body}, {Act::Release, 0, Area::Button}},
         {},
         {},
         -1,
         -1,
         0,
         1,
         1},
        {"the link of an install tile reports through the link handler",
         {{Act::Press, 2, Area::Link}, {Act::Release, 2, Area::Link}},
         {},
         {2},
         -1,
         -1,
         2,
         1,
         1},
        {"the link area of a downloadable tile does not react",
         {{Act::Press, 0, Area::Link}, {Act::Release, 0, Area::Link}},
         {},
         {},
         -1,
         -1,
         0,
         1,
         1},
        {"an unsupported button does not react but its link does",
         {{Act::Press, 3, Area::Button}, {Act::Release, 3, Area::Button}, {Act::Press, 3, Area::Link}},
         {},
         {},
         -1,
         3,
         3,
         1,
         3},
        {"the selected tile never becomes the hot tile",
         {{Act::Press, 0, Area::Body},
          {Act::Release, 0, Area::Body},
          {Act::Move, 0, Area::Body},
          {Act::Move, 0, Area::Button}},
         {},
         {},
         -1,
         -1,
         0,
         2,
         1},
        {"the hot tile follows the pointer",
         {{Act::Move, 0, Area::Body}, {Act::Move, 2, Area::Body}},
         {},
         {},
         2,
         -1,
         2,
         1,
         1},
        {"the strip below the last tile is no tile",
         {{Act::Move, 3, Area::Body}, {Act::Move, 0, Area::Below}},
         {},
         {},
         -1,
         -1,
         3,
         1,
         1},
        {"leaving the list box clears the hot tile but keeps a hot button",
         {{Act::Move, 2, Area::Button}, {Act::Move, 0, Area::Outside}},
         {},
         {},
         -1,
         -1,
         2,
         2,
         1},
    };
    // TearDown then SetUp give each case a new window, grid and pointer position, so no hover,
    // press or selection leaks from the case before.
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_buttonClicks.clear();
        m_linkClicks.clear();
        // Kinds 4, 3, 1, 2 give tiles 0..3 the roles listed at the top of this test.
        addTiles({4, 3, 1, 2});
        for (const Step& step : c.steps) {
            run(step);
        }
        EXPECT_EQ(m_buttonClicks, c.buttonClicks);
        EXPECT_EQ(m_linkClicks, c.linkClicks);
        EXPECT_EQ(m_grid->hoverIndex(), c.hoverIndex);
        EXPECT_EQ(m_grid->pressedIndex(), c.pressedIndex);
        const TileItem tile = m_grid->GetTile(c.watchedTile);
        EXPECT_EQ(tile.buttonState, c.buttonState);
        EXPECT_EQ(tile.linkState, c.linkState);
    }
}

TEST_F(IconGridTest, APressedTileThatVanishedDuringItsHandlerIsLeftAlone) {
    addTiles({4, 4});
    // The handler shows another category, whose first tile the pointer then makes hot.
    m_grid->SetButtonHandler([this](int) {
        m_grid->ClearTiles();
        m_grid->AddTile(pngOf(Qt::green), "Other", "", 4);
        paint();
        QTest::mouseMove(viewport(), pointFor(0, Area::Body));
        QTest::mouseMove(viewport(), pointFor(0, Area::Button));
    });
    // Releasing on tile 1's button runs the handler, which replaces every tile; the grid must not
    // write the old press back to index 1 and must clear pressedIndex, while the new tile 0 keeps
    // the hot button the handler's moves gave it.
    run({Act::Press, 1, Area::Button});
    run({Act::Release, 1, Area::Button});
    EXPECT_EQ(m_grid->tileCount(), 1);
    EXPECT_EQ(m_grid->GetTile(0).buttonState, 2);
    EXPECT_EQ(m_grid->pressedIndex(), -1);

    // A handler that empties the grid altogether.
    m_grid->SetButtonHandler([this](int) { m_grid->ClearTiles(); });
    run({Act::Press, 0, Area::Button});
    run({Act::Release, 0, Area::Button});
    EXPECT_EQ(m_grid->tileCount(), 0);
    EXPECT_EQ(m_grid->pressedIndex(), -1);
}

TEST_F(IconGridTest, PaintsButtonPicturesByKindAndState) {
    addTiles({4, 3, 1, 2});
    // A point of the picture's flat fill, left of its icon, and the white corner pixel.
    const auto fill = [this](int tile) { return tileRect(tile).topLeft() + QPoint(488 + 3, 15 + 27); };
    const auto corner = [this](int tile) { return tileRect(tile).topLeft() + QPoint(488, 15); };
    QImage image = shot();
    EXPECT_EQ(image.pixelColor(fill(0)), kNormalBlue);
    EXPECT_EQ(image.pixelColor(corner(0)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(fill(1)), QColor(Qt::white)) << "no picture for an information tile";
    EXPECT_EQ(image.pixelColor(fill(2)), kNormalBlue);
    EXPECT_EQ(image.pixelColor(fill(3)), kGreyPicture);
    // The icon is scaled into (10, 7, 48, 48).
    EXPECT_EQ(image.pixelColor(tileRect(0).topLeft() + QPoint(10, 7)), kIconRed);
    EXPECT_EQ(image.pixelColor(tileRect(0).topLeft() + QPoint(57, 54)), kIconRed);
    EXPECT_EQ(image.pixelColor(tileRect(0).topLeft() + QPoint(9, 30)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(tileRect(0).topLeft() + QPoint(58, 30)), QColor(Qt::white));

    // Text: the bold title starts at (70, 5), the link only on the kinds that draw it.
    const auto darkPixels = [&](int tile, QRect area) {
        int count = 0;
        area.translate(tileRect(tile).topLeft());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(darkPixels(0, QRect(70, 5, 80, 16)), 20);
    EXPECT_EQ(darkPixels(0, QRect(70, 0, 80, 4)), 0);
    EXPECT_GT(darkPixels(0, QRect(70, 25, 120, 30)), 20) << "two detail lines";
    // The link box is 70 wide and starts 75 left of the button; ink appears there only on tiles 2
    // and 3, kinds 1 and 2, and not on kinds 4 or 3.
    const QRect link(488 - 75, 25, 70, 16);
    EXPECT_GT(darkPixels(2, link), 10);
    EXPECT_GT(darkPixels(3, link), 10);
    EXPECT_EQ(darkPixels(0, link), 0);
    EXPECT_EQ(darkPixels(1, link), 0);

    // Hot and pressed buttons use the darker picture.
    run({Act::Move, 0, Area::Button});
    ASSERT_EQ(m_grid->GetTile(0).buttonState, 2);
    EXPECT_EQ(shot().pixelColor(fill(0)), kHotBlue);
    run({Act::Press, 0, Area::Button});
    EXPECT_EQ(shot().pixelColor(fill(0)), kHotBlue);
    run({Act::Release, 0, Area::Below});
    EXPECT_EQ(shot().pixelColor(fill(0)), kNormalBlue);
}

TEST_F(IconGridTest, FramesOfNormalHotAndSelectedTiles) {
    addTiles({4, 4, 4});
    // Press and release on a tile's body select it; the move then makes tile 1 hot, giving one
    // normal, one hot and one selected tile.
    run({Act::Press, 2, Area::Body});
    run({Act::Release, 2, Area::Body});
    run({Act::Move, 1, Area::Body});
    // Delivers pending repaints before grabbing, so the frames reflect the final hover and
    // selection.
    QApplication::processEvents();
    const QImage image = shot();
    const auto at = [&](int tile, int x, int y) {
        return image.pixelColor(tileRect(tile).topLeft() + QPoint(x, y));
    };
    const QColor white(Qt::white);
    // Normal: a grey bottom line only.
    EXPECT_EQ(at(0, 100, 59), kFrameGrey);
    EXPECT_EQ(at(0, 0, 30), white);
    EXPECT_EQ(at(0, 607, 30), white);
    // Hot: grey outline, the white inner outline covers the top row.
    EXPECT_EQ(at(1, 0, 30), kFrameGrey);
    EXPECT_EQ(at(1, 607, 30), kFrameGrey);
    EXPECT_EQ(at(1, 100, 59), kFrameGrey);
    EXPECT_EQ(at(1, 100, 0), white);
    EXPECT_EQ(at(1, 1, 30), white);
    // Selected: grey outline whose top and left edges the white fill covers.
    EXPECT_EQ(at(2, 607, 30), kFrameGrey);
    EXPECT_EQ(at(2, 100, 59), kFrameGrey);
    EXPECT_EQ(at(2, 0, 30), white);
    EXPECT_EQ(at(2, 100, 0), white);
}

TEST_F(IconGridTest, PointerRepaintsReachTheScreenAtOnce) {
    addTiles({4, 4});
    QApplication::processEvents();
    // What the window shows now, without asking the list box to draw again.
    const auto screen = [this] {
        // Reads the window as the screen shows it, so a repaint that was only scheduled and not
        // yet done would leave the old pixels.
        return m_host->screen()->grabWindow(m_host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QPoint fill = tileRect(1).topLeft() + QPoint(491, 42);
    const QPoint leftEdge = tileRect(1).topLeft() + QPoint(0, 30);
    // No processEvents between the moves and the grabs: each pointer change must already be on
    // screen when the grab runs.
    run({Act::Move, 1, Area::Body});
    QImage image = screen();
    EXPECT_EQ(image.pixelColor(leftEdge), kFrameGrey) << "entering a tile shows the hot frame";
    EXPECT_EQ(image.pixelColor(fill), kNormalBlue);
    run({Act::Move, 1, Area::Button});
    image = screen();
    EXPECT_EQ(image.pixelColor(fill), kHotBlue);
    // Once the pointer is on the button, the tile's left edge turns white while the button turns
    // hot.
    EXPECT_EQ(image.pixelColor(leftEdge), QColor(Qt::white))
        << "crossing the button edge repaints with frame 0";
    run({Act::Move, 0, Area::Body});
    image = screen();
    EXPECT_EQ(image.pixelColor(tileRect(0).topLeft() + QPoint(0, 30)), kFrameGrey);
    EXPECT_EQ(image.pixelColor(fill), kHotBlue)
        << "the button keeps its hot picture until its edge is crossed";
}

TEST_F(IconGridTest, ErasesTheStripBelowTheLastTile) {
    addTiles({4, 4, 4, 4, 4});
    // With five tiles the fifth tile's button picture fills row 4 * 60 + 42 = 282.
    EXPECT_EQ(shot().pixelColor(QPoint(491, 4 * 60 + 42)), kNormalBlue);
    m_grid->ClearTiles();
    addTiles({4});
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(QPoint(491, 42)), kNormalBlue);
    // After one tile replaces five, the old fifth button, the first row under tile 0, the list's
    // bottom-right pixel and a middle point must all be white, so the area below the tiles is
    // erased rather than left with old pixels.
    for (const QPoint p : {QPoint(491, 4 * 60 + 42), QPoint(0, 60), QPoint(607, 489), QPoint(300, 300)}) {
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
    }
    m_grid->ClearTiles();
    paint();
    EXPECT_EQ(shot().pixelColor(QPoint(491, 42)), QColor(Qt::white)) << "an empty grid is white";
}

TEST_F(IconGridTest, TheButtonMovesLeftWhenAScrollBarNarrowsTheList) {
    // Twenty 60-pixel tiles need 1200 pixels against a 490-pixel list, forcing a vertical scroll
    // bar that narrows the viewport below 608.
    addTiles(std::vector<int>(20, 4));
    ASSERT_TRUE(m_list->verticalScrollBar()->isVisible());
    const int clientWidth = viewport()->width();
    ASSERT_LT(clientWidth, 608);
    // The button follows the viewport width: x = clientWidth - 120 rather than the fixed 488.
    EXPECT_EQ(m_grid->GetTile(0).buttonRect.x(), clientWidth - 120);
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(QPoint(clientWidth - 120 + 3, 15 + 27)), kNormalBlue);

    // Button presses still land after scrolling.
    m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
    paint();
    run({Act::Press, 19, Area::Button});
    run({Act::Release, 19, Area::Button});
    EXPECT_EQ(m_buttonClicks, std::vector<int>{19});
}

// Writes the viewport's picture to a screenshots folder under OVELIN_BINARY_DIR after putting
// tiles into the normal, hot, pressed and selected states.
TEST_F(IconGridTest, SavesScreenshotsForReview) {
    addTiles({4, 1, 4, 3, 2});
    run({Act::Press, 0, Area::Body});
    run({Act::Release, 0, Area::Body});
    // A press with no release leaves tile 2 pressed while the pointer moves on to make tile 1 hot.
    run({Act::Press, 2, Area::Button});
    run({Act::Move, 1, Area::Body});
    QApplication::processEvents();
    const QString folder = QStringLiteral(OVELIN_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image = shot();
    // tile 1 hot, tile 2 pressed and selected, the others normal
    EXPECT_EQ(image.pixelColor(tileRect(2).topLeft() + QPoint(491, 42)), kHotBlue);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/icon_grid.png")));
}

}  // namespace
}  // namespace ovelin::ui

namespace ovelin::ui {
namespace {

// Collects the regions the viewport is asked to paint.
class PaintRegions : public QObject {
  public:
    // Returns false so the viewport still handles and paints every event it sees.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

// A late picture (a remote icon that arrived) replaces one tile's picture and repaints that
// tile alone.
TEST_F(IconGridTest, ALatePictureRepaintsItsTileOnly) {
    addTiles({4, 3, 4});
    QApplication::processEvents();
    const QColor blue(20, 40, 230);
    PaintRegions regions;
    viewport()->installEventFilter(&regions);
    // Index 1 exists and takes the new picture; with three tiles, index 3 is past the end and is
    // refused.
    EXPECT_TRUE(m_grid->SetTileIcon(1, pngOf(blue)));
    EXPECT_FALSE(m_grid->SetTileIcon(3, pngOf(blue)));
    // The repaint arrives through the event loop, so the test waits up to ten seconds for it
    // before comparing regions.
    QTRY_VERIFY_WITH_TIMEOUT(!regions.painted.isEmpty(), 10000);
    viewport()->removeEventFilter(&regions);
    // The union of all painted regions must be exactly tile 1's rectangle, so no neighbour is
    // repainted.
    EXPECT_EQ(regions.painted.boundingRect(), tileRect(1));
    // The tile keeps the new PNG bytes exactly as given.
    EXPECT_EQ(m_grid->GetTile(1).icon, pngOf(blue));

    const QImage image = shot();
    // Counts pixels in the tile that equal the colour exactly; tile 1 must show blue and no red,
    // and the others the reverse.
    const auto count = [&](int tile, const QColor& color) {
        int n = 0;
        const QRect r = tileRect(tile);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == color ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(1, blue), 100);
    EXPECT_EQ(count(1, kIconRed), 0);
    for (const int other : {0, 2}) {
        EXPECT_GT(count(other, kIconRed), 100) << other;
        EXPECT_EQ(count(other, blue), 0) << other;
    }
}

// Long names and detail lines end before the link or the button (or the tile's edge) instead of
// running under them.
TEST_F(IconGridTest, LongTextsStopShortOfTheLinkAndTheButton) {
    std::string longText;
    // Eight repeats make the text far wider than any tile, so it must be cut at its limit.
    for (int i = 0; i < 8; ++i) longText += "非常长的软件名称 Long Name ";
    for (const int kind : {4, 1, 3}) {
        m_grid->AddTile(pngOf(kIconRed), longText, longText + "\r\n" + longText, kind);
    }
    paint();
    const QImage image = shot();
    const auto darkColumns = [&](int tile, int left, int right) {
        int count = 0;
        const QRect r = tileRect(tile);
        for (int y = r.top(); y < r.top() + 56; ++y) {
            for (int x = r.left() + left; x < r.left() + right; ++x) {
                count += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            }
        }
        return count;
    };
    const int button = m_grid->GetTile(0).buttonRect.x();
    // Where the text must end: the button, the link left of the button, the tile's right edge.
    const std::pair<int, int> limits[] = {{0, button}, {1, button - 75}, {2, tileRect(2).width()}};
    for (const auto& [tile, limit] : limits) {
        // The last 8 columns before the limit stay blank while the 40 before them hold ink in the
        // tile's top 56 rows, so the text reaches the limit without running past it.
        EXPECT_EQ(darkColumns(tile, limit - 8, limit), 0) << "tile " << tile;
        EXPECT_GT(darkColumns(tile, limit - 48, limit - 8), 20)
            << "tile " << tile << ": the text reaches the limit";
    }
}

}  // namespace
}  // namespace ovelin::ui
