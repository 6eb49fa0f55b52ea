#include "ui/icon_grid.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <utility>

#include "assets/embedded_assets.h"
#include "ui/drawing/brush_object.h"
#include "ui/drawing/colors.h"
#include "ui/drawing/font_object.h"
#include "ui/drawing/graphics_object.h"
#include "ui/drawing/image_object.h"
#include "ui/drawing/pen_object.h"
#include "ui/drawing/window_hook.h"

namespace ovelin::ui {

namespace {

constexpr int kTileHeight = 60;
constexpr int kIconX = 10;
constexpr int kIconY = 7;
constexpr int kIconSize = 48;
constexpr int kButtonRightGap = 120;
constexpr int kButtonTop = 15;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr int kLinkTextOffsetX = 75;
constexpr int kTextX = 70;   // left edge of the name and detail lines
constexpr int kTextGap = 8;  // kept free between the text and the link or button
constexpr int kLinkTextOffsetY = 10;
constexpr int kLinkHitOffsetX = 66;
constexpr int kLinkHitWidth = 50;
constexpr const char* kLinkText = "下载到本地";

constexpr std::int32_t kWhite = Rgb(255, 255, 255);
constexpr std::int32_t kGrey = Rgb(192, 192, 192);
constexpr std::int32_t kTextColor = Rgb(56, 56, 56);
// The "已下载" mark: white on a green that keeps 4.5:1 against it.
constexpr std::int32_t kDownloadedColor = Rgb(30, 120, 50);
constexpr int kBadgeHeight = 14;
constexpr const char* kDownloadedText = "已下载";

// Frames a tile is painted with.
constexpr int kFrameNormal = 0;
constexpr int kFrameSelected = 1;
constexpr int kFrameHot = 2;

enum ButtonPicture { kInstall, kInstallHot, kDownload, kDownloadHot, kUnsupported, kPictureCount };
constexpr std::array<const char*, kPictureCount> kPictureNames = {
    "tile_install.png", "tile_install_hot.png", "tile_download.png", "tile_download_hot.png",
    "tile_unsupported.png"};
// The same pictures drawn at twice the size, for scaled screens.
constexpr std::array<const char*, kPictureCount> kPictureNames2x = {
    "tile_install@2x.png", "tile_install_hot@2x.png", "tile_download@2x.png", "tile_download_hot@2x.png",
    "tile_unsupported@2x.png"};
constexpr std::array<const char*, kPictureCount> kCaptions = {"安装此系统", "安装此系统", "下载软件",
                                                              "下载软件", "不支持本机"};
constexpr const char* kGridProperty = "ovelinIconGrid";

// The button picture of a tile, or -1 for none.
int buttonPicture(int kind, int buttonState) {
    const bool hot = buttonState == 2 || buttonState == 3;
    switch (kind) {
        case 1:
        case 5:
            return hot ? kInstallHot : kInstall;
        case 4:
            return hot ? kDownloadHot : kDownload;
        case 3:
            return -1;
        default:
            return kUnsupported;
    }
}

bool kindButtonReacts(int kind) {
    return kind != 2 && kind != 3 && kind != 6;
}

bool drawsLink(int kind) {
    return kind != 3 && kind != 4 && kind != 5 && kind != 6;
}
bool linkReacts(int kind) {
    return kind != 3 && kind != 4;
}

// The list box's request to draw one of its items, sent to the host window.
class DrawItemEvent : public QEvent {
  public:
    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    DrawItemEvent(QPainter* painter, QObject* control, int itemId, bool selected)
        : QEvent(eventType()), painter(painter), control(control), itemId(itemId), selected(selected) {}

    QPainter* painter;
    QObject* control;
    int itemId;
    bool selected;
};

}  // namespace

// Hands every item draw of the list box to the grid and gives items their 60-pixel height.
class IconGrid::TileDelegate : public QStyledItemDelegate {
  public:
    TileDelegate(IconGrid* grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_grid->drawItem(painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The list stretches its items to the client width.
        return {1, kTileHeight};
    }

  private:
    IconGrid* m_grid;
};

struct IconGrid::State {
    struct Tile {
        TileItem item;
        ImageObject icon;  // decoded and scaled once per pixel ratio, kept until the tile goes
        bool iconDecoded = false;
        qreal iconRatio = 1.0;
    };

    QPointer<QWidget> host;
    QPointer<QListWidget> listBox;
    // The same object as a plain QObject: compared with what an event filter is handed, which may
    // be the list in the middle of its destruction (no longer a QListWidget).
    QPointer<QObject> listObject;
    std::vector<Tile> items;
    int hoverIndex = -1;
    int pressedIndex = -1;
    bool bound = false;
    std::function<void(int)> onButtonClick;
    std::function<void(int)> onLinkClick;
    WindowHook hostHook;
    WindowHook listBoxHook;
    MethodCallback hostProc;
    MethodCallback listBoxProc;
    std::string fontName = "simsun";

    QPointer<TileDelegate> delegate;
    QPointer<QAbstractItemDelegate> previousDelegate;
    std::array<ImageObject, kPictureCount> pictures;  // decoded at first use
    std::array<ImageObject, kPictureCount> pictures2x;
    bool picturesDecoded = false;

    // Surface of the list box paint that is under way, if any.
    QPainter* activePainter = nullptr;
    // A tile composed outside a paint, waiting for the list box to show it.
    int directIndex = -1;
    QImage directImage;
    // Counts ClearTiles, so that a tile that vanished while a handler ran is left alone.
    unsigned long generation = 0;
};

std::span<const Operation<IconGrid>> IconGrid::operationTable() {
    static const std::array<Operation<IconGrid>, 2> table = {&IconGrid::HostWindowProc,
                                                             &IconGrid::ListBoxProc};
    return table;
}

IconGrid::IconGrid(QObject* parent) : QObject(parent), m_state(new State) {
    // Window procedures get the window, the event and the pass-on flag.
    m_state->hostProc = MakeMethodCallback(this, 0, 3, false);
    m_state->listBoxProc = MakeMethodCallback(this, 1, 3, false);
}

IconGrid::~IconGrid() {
    m_state->hostHook.Restore();
    m_state->listBoxHook.Restore();
    if (m_state->listBox && m_state->delegate && m_state->listBox->itemDelegate() == m_state->delegate) {
        m_state->listBox->setItemDelegate(m_state->previousDelegate);
    }
    delete m_state->delegate;
    delete m_state;
}

void IconGrid::Bind(QWidget* host, QListWidget* listBox) {
    State& s = *m_state;
    if (s.bound || listBox == nullptr) {
        return;
    }
    s.host = host != nullptr ? host : listBox;
    s.listBox = listBox;
    s.listObject = listBox;
    listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    listBox->setUniformItemSizes(true);
    listBox->setFrameShape(QFrame::NoFrame);
    listBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listBox->setMouseTracking(true);
    QWidget* viewport = listBox->viewport();
    viewport->setMouseTracking(true);
    // The grid paints every pixel: tiles, and white below the last one.
    viewport->setAutoFillBackground(false);
    viewport->setAttribute(Qt::WA_Hover, false);
    s.previousDelegate = listBox->itemDelegate();
    s.delegate = new TileDelegate(this, listBox);
    listBox->setItemDelegate(s.delegate);
    s.hostHook.Install(s.host, s.hostProc);
    s.listBoxHook.Install(viewport, s.listBoxProc);
    // Keys of the tiles (Enter, Space) and the focus ring's repaint.
    listBox->installEventFilter(this);
    listBox->setProperty(kGridProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // An interface Qt made for the plain list box before it became the grid (a change of its
    // accessible name makes one) is replaced by the grid's at the next ask.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(listBox)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    s.bound = true;
}

void IconGrid::SetButtonHandler(std::function<void(int)> handler) {
    if (m_state->bound) {
        m_state->onButtonClick = std::move(handler);
    }
}

void IconGrid::SetLinkHandler(std::function<void(int)> handler) {
    if (m_state->bound) {
        m_state->onLinkClick = std::move(handler);
    }
}

void IconGrid::ClearTiles() {
    State& s = *m_state;
    s.items.clear();
    ++s.generation;
    if (s.listBox) {
        s.listBox->clear();
        // Assistive tools drop the tiles they knew.
        QAccessibleEvent reordered(s.listBox, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

int IconGrid::AddTile(const std::string& icon, const std::string& title, const std::string& detail,
                      int kind) {
    State& s = *m_state;
    if (!s.bound || !s.listBox) {
        return -1;
    }
    State::Tile tile;
    tile.item.icon = icon;
    tile.item.title = title;
    tile.item.detail = detail;
    tile.item.kind = kind;
    s.items.push_back(std::move(tile));
    s.listBox->addItem(QString());
    const int index = s.listBox->count() - 1;
    QAccessibleEvent created(s.listBox, QAccessible::ObjectCreated);
    created.setChild(index);
    QAccessible::updateAccessibility(&created);
    return index;
}

bool IconGrid::SetTileDownloaded(int index, bool downloaded) {
    State& s = *m_state;
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    TileItem& item = s.items[static_cast<std::size_t>(index)].item;
    if (item.downloaded != downloaded) {
        item.downloaded = downloaded;
        if (s.listBox) {
            s.listBox->viewport()->update(itemRect(index));
            QAccessibleEvent changed(s.listBox, QAccessible::DescriptionChanged);
            changed.setChild(index);
            QAccessible::updateAccessibility(&changed);
        }
    }
    return true;
}

bool IconGrid::ClickButton(int index) {
    State& s = *m_state;
    if (!buttonReacts(index) || !s.onButtonClick) {
        return false;
    }
    // A copy: the handler may replace the grid's handlers while it runs.
    const std::function<void(int)> handler = s.onButtonClick;
    handler(index);
    return true;
}

std::string IconGrid::buttonCaption(int index) const {
    if (index < 0 || index >= tileCount()) {
        return {};
    }
    const TileItem& tile = m_state->items[static_cast<std::size_t>(index)].item;
    const int picture = buttonPicture(tile.kind, 1);
    return picture < 0 ? std::string() : std::string(kCaptions[static_cast<std::size_t>(picture)]);
}

bool IconGrid::buttonReacts(int index) const {
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    const int kind = m_state->items[static_cast<std::size_t>(index)].item.kind;
    return buttonPicture(kind, 1) >= 0 && kindButtonReacts(kind);
}

QRect IconGrid::tileRect(int index) const {
    return itemRect(index);
}

QRect IconGrid::buttonRect(int index) const {
    const QRect tile = itemRect(index);
    if (tile.isEmpty() || buttonCaption(index).empty() || !m_state->listBox) {
        return {};
    }
    // Where PaintTile places it.
    const QRect button(m_state->listBox->viewport()->width() - kButtonRightGap, kButtonTop, kButtonWidth,
                       kButtonHeight);
    return button.translated(tile.topLeft());
}

unsigned long IconGrid::generation() const {
    return m_state->generation;
}

QListWidget* IconGrid::listBox() const {
    return m_state->listBox;
}

IconGrid* IconGrid::ofListBox(const QObject* listBox) {
    if (listBox == nullptr) {
        return nullptr;
    }
    return qobject_cast<IconGrid*>(listBox->property(kGridProperty).value<QObject*>());
}

bool IconGrid::eventFilter(QObject* watched, QEvent* event) {
    State& s = *m_state;
    if (s.listObject.isNull() || watched != s.listObject.data()) {
        return QObject::eventFilter(watched, event);
    }
    // Events sent while the list is being destroyed reach a QWidget that is a list no more.
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        list->viewport()->update();  // the focus ring comes or goes
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (press && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter or Space on a tile does what a click on its button does.
            ClickButton(list->currentRow());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool IconGrid::SetTileIcon(int index, const std::string& icon) {
    State& s = *m_state;
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    State::Tile& tile = s.items[static_cast<std::size_t>(index)];
    tile.item.icon = icon;
    tile.icon = ImageObject();  // decoded again at the next paint
    tile.iconDecoded = false;
    if (s.listBox) {
        const QRect rect = itemRect(index);
        if (!rect.isEmpty()) {
            s.listBox->viewport()->update(rect);
        }
    }
    return true;
}

TileItem IconGrid::GetTile(int index) const {
    if (index < 0 || index >= tileCount()) {
        return {};
    }
    return m_state->items[static_cast<std::size_t>(index)].item;
}

int IconGrid::tileCount() const {
    return static_cast<int>(m_state->items.size());
}

void IconGrid::SetFontName(const std::string& face) {
    m_state->fontName = face;
}

int IconGrid::hoverIndex() const {
    return m_state->hoverIndex;
}

int IconGrid::pressedIndex() const {
    return m_state->pressedIndex;
}

int IconGrid::anchorIndex() const {
    const QListWidget* list = m_state->listBox;
    if (list == nullptr) {
        return -1;
    }
    const int row = list->currentRow();
    return row >= 0 && list->item(row)->isSelected() ? row : -1;
}

int IconGrid::tileAt(const QPoint& point) const {
    const QListWidget* list = m_state->listBox;
    if (list == nullptr) {
        return -1;
    }
    const QModelIndex index = list->indexAt(point);
    return index.isValid() ? index.row() : -1;
}

QRect IconGrid::itemRect(int index) const {
    const QListWidget* list = m_state->listBox;
    if (list == nullptr || index < 0 || index >= list->count()) {
        return {};
    }
    return list->visualRect(list->model()->index(index, 0));
}

CallbackWord IconGrid::HostWindowProc(std::span<const CallbackWord> args) {
    auto* event = reinterpret_cast<QEvent*>(args[1]);
    auto* passOn = reinterpret_cast<bool*>(args[2]);
    if (event->type() != DrawItemEvent::eventType()) {
        *passOn = true;
        return 0;
    }
    const auto* draw = static_cast<DrawItemEvent*>(event);
    State& s = *m_state;
    if (draw->control == s.listBox && s.listBox) {
        const int frame = draw->selected                 ? kFrameSelected
                          : draw->itemId == s.hoverIndex ? kFrameHot
                                                         : kFrameNormal;
        QPainter* outer = std::exchange(s.activePainter, draw->painter);
        PaintTile(s.listBox, draw->itemId, frame);
        s.activePainter = outer;
    }
    return 1;
}

CallbackWord IconGrid::ListBoxProc(std::span<const CallbackWord> args) {
    auto* window = reinterpret_cast<QObject*>(args[0]);
    auto* event = reinterpret_cast<QEvent*>(args[1]);
    auto* passOn = reinterpret_cast<bool*>(args[2]);
    switch (event->type()) {
        case QEvent::Paint:
            // The background erase: only the strip below the last tile; the tiles cover the rest.
            eraseBelowLastTile(qobject_cast<QWidget*>(window));
            *passOn = true;
            return 1;
        case QEvent::MouseMove: {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            TrackHover(point.x(), point.y(), tileAt(point));
            return 1;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            *passOn = true;
            if (mouse->button() != Qt::LeftButton) {
                return 0;
            }
            const QPoint point = mouse->position().toPoint();
            if (event->type() == QEvent::MouseButtonPress) {
                OnPress(point.x(), point.y(), tileAt(point));
            } else {
                OnRelease(point.x(), point.y(), tileAt(point));
            }
            return 0;
        }
        case QEvent::Leave:
            TrackHover(0, 0, -1);
            return 1;
        default:
            *passOn = true;
            return 0;
    }
}

void IconGrid::eraseBelowLastTile(QWidget* viewport) {
    const QListWidget* list = m_state->listBox;
    if (viewport == nullptr || list == nullptr) {
        return;
    }
    const QRect last = list->count() > 0 ? itemRect(list->count() - 1) : QRect();
    const int bottom = last.isNull() ? 0 : last.bottom() + 1;
    const int width = viewport->width();
    const int height = viewport->height();
    if (bottom >= height) {
        return;
    }
    GraphicsObject surface;
    surface.FromWindow(viewport);
    BrushObject white;
    white.CreateSolid(ToArgb(kWhite, 255));
    surface.FillRectangle(white, 0, static_cast<float>(bottom), static_cast<float>(width),
                          static_cast<float>(height - bottom));
}

void IconGrid::drawItem(QPainter* painter, const QRect& rect, int index, bool selected) {
    State& s = *m_state;
    if (index == s.directIndex && !s.directImage.isNull()) {
        painter->drawImage(rect.topLeft(), s.directImage);
        return;
    }
    if (s.host) {
        DrawItemEvent request(painter, s.listBox, index, selected);
        QCoreApplication::sendEvent(s.host, &request);
    }
}

void IconGrid::PaintTile(QWidget* window, int index, int frame) {
    State& s = *m_state;
    QListWidget* list = s.listBox;
    if (list == nullptr || index < 0 || index >= list->count() ||
        static_cast<std::size_t>(index) >= s.items.size()) {
        return;
    }
    const QRect r = itemRect(index);
    const int w = r.width();
    const int h = r.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    // Composed at the screen's pixel ratio, so that text and pictures stay sharp when scaled.
    const qreal ratio = s.activePainter != nullptr ? PaintPixelRatio(*s.activePainter)
                                                   : list->viewport()->devicePixelRatioF();

    ImageObject bitmap;
    bitmap.CreateBitmap(w, h, ratio);
    {
        GraphicsObject g;
        g.FromImage(bitmap);
        g.SetSmoothingMode(SmoothingMode::None);
        g.SetTextRenderingHint(TextRenderingHint::AntiAliasGridFit);

        BrushObject white;
        white.CreateSolid(ToArgb(kWhite, 255));
        g.FillRectangle(white, 0, 0, fw, fh);

        PenObject pen;
        pen.Create(ToArgb(kGrey, 255), 1);
        BrushObject gradient;
        if (frame == kFrameNormal) {
            g.DrawLine(pen, 0, fh - 1, fw, fh - 1);
        } else if (frame == kFrameSelected) {
            g.DrawRectangle(pen, 0, 0, fw - 1, fh - 1);
            gradient.CreateLinearGradient(0, 0, 0, fh - 1, ToArgb(kWhite, 255), ToArgb(kWhite, 255));
            g.FillRectangle(gradient, 0, 0, fw - 4, fh - 4);
        } else if (frame == kFrameHot) {
            g.DrawRectangle(pen, 0, 0, fw - 1, fh - 1);
            pen.SetColor(ToArgb(kWhite, 255));
            g.DrawRectangle(pen, 1, 0, fw - 3, fh - 3);
            gradient.CreateLinearGradient(0, 0, 0, fh - 2, ToArgb(kWhite, 255), ToArgb(kWhite, 255));
            g.FillRectangle(gradient, 2, 2, fw - 4, fh - 4);
        }

        State::Tile& tile = s.items[static_cast<std::size_t>(index)];
        if (!tile.iconDecoded || tile.iconRatio != ratio) {
            // Decoded (the largest size of an icon file) and scaled down once per tile and
            // pixel ratio; the tile keeps it until it is cleared.
            ImageObject decoded;
            decoded.LoadFromBytes(tile.item.icon);
            tile.icon.Release();
            if (!decoded.isEmpty()) {
                const int side = qRound(kIconSize * ratio);
                QImage scaled =
                    decoded.image().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                scaled.setDevicePixelRatio(ratio);
                tile.icon.Store(std::move(scaled));
            }
            tile.iconDecoded = true;
            tile.iconRatio = ratio;
        }
        g.DrawImage(tile.icon, kIconX, kIconY);
        if (tile.item.downloaded) {
            // "已下载": a small green strip over the foot of the icon.
            BrushObject badge;
            badge.CreateSolid(ToArgb(kDownloadedColor, 235));
            g.FillRectangle(badge, kIconX, kIconY + kIconSize - kBadgeHeight, kIconSize, kBadgeHeight);
            BrushObject badgeText;
            badgeText.CreateSolid(ToArgb(kWhite, 255));
            FontObject badgeFont;
            badgeFont.Create(s.fontName, 11, FontStyleRegular, FontUnit::Pixel);
            g.DrawString(kDownloadedText, kIconX + 7, kIconY + kIconSize - kBadgeHeight, badgeFont, badgeText,
                         kIconSize);
        }

        tile.item.buttonRect =
            QRect(list->viewport()->width() - kButtonRightGap, kButtonTop, kButtonWidth, kButtonHeight);
        const QRect button = tile.item.buttonRect;

        // Long names and detail lines end in "…" before the link or the button instead of
        // running under them.
        int textRight = w;
        if (drawsLink(tile.item.kind)) {
            textRight = button.x() - kLinkTextOffsetX;
        } else if (buttonPicture(tile.item.kind, tile.item.buttonState) >= 0) {
            textRight = button.x();
        }
        const float textWidth = static_cast<float>(std::max(1, textRight - kTextGap - kTextX));
        BrushObject textBrush;
        textBrush.CreateSolid(ToArgb(kTextColor, 255));
        FontObject titleFont;
        titleFont.Create(s.fontName, 14, FontStyleBold, FontUnit::Pixel);
        g.DrawString(tile.item.title, kTextX, 5, titleFont, textBrush, textWidth);
        FontObject detailFont;
        detailFont.Create(s.fontName, 12, FontStyleRegular, FontUnit::Pixel);
        g.DrawString(tile.item.detail, kTextX, 25, detailFont, textBrush, textWidth);

        if (!s.picturesDecoded) {
            for (std::size_t i = 0; i < kPictureNames.size(); ++i) {
                s.pictures[i].LoadFromBytes(assets::assetBytes(kPictureNames[i]));
                s.pictures2x[i].LoadFromBytes(assets::assetBytes(kPictureNames2x[i]));
            }
            s.picturesDecoded = true;
        }
        const int picture = buttonPicture(tile.item.kind, tile.item.buttonState);
        const auto& buttonPictures = ratio > 1.0 && !s.pictures2x[0].isEmpty() ? s.pictures2x : s.pictures;

        if (drawsLink(tile.item.kind)) {
            FontObject linkFont;
            linkFont.Create(s.fontName, 12, FontStyleUnderline, FontUnit::Pixel);
            g.DrawString(kLinkText, static_cast<float>(button.x() - kLinkTextOffsetX),
                         static_cast<float>(button.y() + kLinkTextOffsetY), linkFont, textBrush);
        }
        if (picture >= 0) {
            g.DrawImageRect(buttonPictures[static_cast<std::size_t>(picture)], static_cast<float>(button.x()),
                            static_cast<float>(button.y()), kButtonWidth, kButtonHeight);
        }

        if (list->hasFocus() && index == list->currentRow()) {
            // The keyboard's place: a ring drawn inside the tile's frame, in the grid's own style.
            PenObject ring;
            ring.Create(FocusRingColor().rgba(), 2);
            g.DrawRectangle(ring, 2, 2, fw - 5, fh - 5);
        }
    }

    if (s.activePainter != nullptr) {
        GraphicsObject screen;
        screen.FromPainter(s.activePainter);
        screen.DrawImage(bitmap, static_cast<float>(r.left()), static_cast<float>(r.top()));
        return;
    }
    // Outside a paint the window can only be drawn on by asking it to repaint the tile now; its
    // draw request for this tile then shows the finished bitmap.
    QWidget* target = window == list ? list->viewport() : window;
    if (target == nullptr) {
        return;
    }
    s.directIndex = index;
    s.directImage = bitmap.image();
    target->repaint(r);
    s.directIndex = -1;
    s.directImage = QImage();
}

bool IconGrid::HitButton(int x, int y, int index) const {
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    const QRect r = itemRect(index);
    const QRect& button = m_state->items[static_cast<std::size_t>(index)].item.buttonRect;
    const int left = button.x() + r.left();
    const int top = button.y() + r.top();
    const int right = left + button.width();
    const int bottom = top + button.height();
    return left <= x && x <= right && top <= y && y <= bottom;
}

bool IconGrid::HitLink(int x, int y, int index) const {
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    const QRect r = itemRect(index);
    const QRect& button = m_state->items[static_cast<std::size_t>(index)].item.buttonRect;
    const int left = button.x() + r.left() - kLinkHitOffsetX;
    const int top = button.y() + r.top();
    const int right = left + kLinkHitWidth;
    const int bottom = top + button.height();
    return left <= x && x <= right && top <= y && y <= bottom;
}

void IconGrid::TrackHover(int x, int y, int index) {
    State& s = *m_state;
    if (index >= 0 && index < tileCount()) {
        bool changed = false;
        int frame = kFrameNormal;
        TileItem& tile = s.items[static_cast<std::size_t>(index)].item;
        // The button and the link are hot while the pointer is over them; a pressed one stays so.
        const auto hover = [&changed](int& state, bool over) {
            if (over && state == 1) {
                state = 2;
                changed = true;
            } else if (!over && state == 2) {
                state = 1;
                changed = true;
            }
        };
        hover(tile.buttonState, HitButton(x, y, index));
        hover(tile.linkState, HitLink(x, y, index));
        if (s.hoverIndex == -1) {
            s.hoverIndex = index;
            frame = kFrameHot;
            changed = true;
        }
        const int anchor = anchorIndex();
        if (s.hoverIndex == anchor) {
            s.hoverIndex = -1;
        }
        if (s.hoverIndex != -1 && s.hoverIndex != anchor && s.hoverIndex != index) {
            PaintTile(s.listBox, s.hoverIndex, kFrameNormal);
            s.hoverIndex = index;
            frame = kFrameHot;
            changed = true;
        }
        if (changed) {
            PaintTile(s.listBox, index, index == anchor ? kFrameSelected : frame);
        }
        return;
    }
    if (s.hoverIndex != -1) {
        PaintTile(s.listBox, s.hoverIndex, kFrameNormal);
        s.hoverIndex = -1;
    }
}

void IconGrid::OnPress(int x, int y, int index) {
    State& s = *m_state;
    if (index < 0 || index >= tileCount()) {
        return;
    }
    bool changed = false;
    TileItem& tile = s.items[static_cast<std::size_t>(index)].item;
    // The button or link that is hit is pressed when it reacts; the one missed is normal again.
    const auto press = [&](int& state, bool hit, bool reacts) {
        if (hit && reacts && state != 3) {
            state = 3;
            s.pressedIndex = index;
            changed = true;
        } else if (!hit && state != 1) {
            state = 1;
            changed = true;
        }
    };
    press(tile.buttonState, HitButton(x, y, index), kindButtonReacts(tile.kind));
    press(tile.linkState, HitLink(x, y, index), linkReacts(tile.kind));
    if (changed) {
        PaintTile(s.listBox, index, index == anchorIndex() ? kFrameSelected : kFrameNormal);
    }
}

void IconGrid::OnRelease(int x, int y, int index) {
    State& s = *m_state;
    if (s.pressedIndex < 0) {
        return;
    }
    const unsigned long generation = s.generation;
    const bool onTile = index >= 0;
    if (onTile && HitButton(x, y, index) && s.onButtonClick) {
        // A copy: the handler may replace the grid's handlers while it runs.
        const std::function<void(int)> handler = s.onButtonClick;
        handler(index);
    }
    if (onTile && HitLink(x, y, index) && s.onLinkClick) {
        const std::function<void(int)> handler = s.onLinkClick;
        handler(index);
    }
    // The handlers may have run for minutes; the pressed tile is reset only if it is still the
    // same tile (no category change, no other release in between).
    const int pressed = s.pressedIndex;
    if (generation == s.generation && pressed >= 0 && pressed < tileCount()) {
        TileItem& tile = s.items[static_cast<std::size_t>(pressed)].item;
        tile.buttonState = 1;
        tile.linkState = 1;
        PaintTile(s.listBox, pressed, pressed == anchorIndex() ? kFrameSelected : kFrameNormal);
    }
    s.pressedIndex = -1;
}

}  // namespace ovelin::ui
