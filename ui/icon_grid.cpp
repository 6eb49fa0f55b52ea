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
#include <array>
#include <utility>

#include "ui/drawing/brush_object.h"
#include "ui/drawing/colors.h"
#include "ui/drawing/graphics_object.h"
#include "ui/drawing/image_object.h"
#include "ui/drawing/window_hook.h"

namespace ovelin::ui {

namespace {

constexpr const char* kGridProperty = "ovelinIconGrid";
constexpr std::int32_t kWhite = Rgb(255, 255, 255);  // below the last tile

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
        return {1, tile::kHeight};
    }

  private:
    IconGrid* m_grid;
};

struct IconGrid::State {
    struct Tile {
        TileItem item;
        TileIcon icon;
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
    TilePainter painter;

    QPointer<TileDelegate> delegate;
    QPointer<QAbstractItemDelegate> previousDelegate;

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

std::string IconGrid::tileTitle(int index) const {
    if (index < 0 || index >= tileCount()) return {};
    return m_state->items[static_cast<std::size_t>(index)].item.title;
}

int IconGrid::findTile(const std::string& title) const {
    for (int i = 0; i < tileCount(); ++i) {
        if (m_state->items[static_cast<std::size_t>(i)].item.title == title) return i;
    }
    return -1;
}

bool IconGrid::SetTileQueueState(int index, const std::string& state) {
    State& s = *m_state;
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    TileItem& item = s.items[static_cast<std::size_t>(index)].item;
    if (item.queueState != state) {
        item.queueState = state;
        if (s.listBox) {
            s.listBox->viewport()->update(itemRect(index));
            QAccessibleEvent changed(s.listBox, QAccessible::DescriptionChanged);
            changed.setChild(index);
            QAccessible::updateAccessibility(&changed);
        }
    }
    return true;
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
    return tile::ButtonCaption(m_state->items[static_cast<std::size_t>(index)].item.kind);
}

bool IconGrid::buttonReacts(int index) const {
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    const int kind = m_state->items[static_cast<std::size_t>(index)].item.kind;
    return tile::HasButton(kind) && tile::ButtonReacts(kind);
}

QRect IconGrid::tileRect(int index) const {
    return itemRect(index);
}

QRect IconGrid::buttonRect(int index) const {
    const QRect tile = itemRect(index);
    if (tile.isEmpty() || buttonCaption(index).empty() || !m_state->listBox) {
        return {};
    }
    // Where the painter places it.
    return tile::ButtonRect(m_state->listBox->viewport()->width()).translated(tile.topLeft());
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
    tile.icon = TileIcon();  // decoded again at the next paint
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
    m_state->painter.setFontName(face);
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
        const int frame = draw->selected                 ? tile::kFrameSelected
                          : draw->itemId == s.hoverIndex ? tile::kFrameHot
                                                         : tile::kFrameNormal;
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
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    // Composed at the screen's pixel ratio, so that text and pictures stay sharp when scaled.
    const qreal ratio = s.activePainter != nullptr ? PaintPixelRatio(*s.activePainter)
                                                   : list->viewport()->devicePixelRatioF();

    State::Tile& tile = s.items[static_cast<std::size_t>(index)];
    ImageObject bitmap =
        s.painter.compose(tile.item, tile.icon, r.size(), list->viewport()->width(), ratio,
                          static_cast<tile::Frame>(frame), list->hasFocus() && index == list->currentRow());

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
    return hitInTile(x, y, index, false);
}

bool IconGrid::HitLink(int x, int y, int index) const {
    return hitInTile(x, y, index, true);
}

// The button's (or the link's) place as last painted, edges included.
bool IconGrid::hitInTile(int x, int y, int index, bool link) const {
    if (index < 0 || index >= tileCount()) {
        return false;
    }
    const QRect& button = m_state->items[static_cast<std::size_t>(index)].item.buttonRect;
    const QRect area = (link ? tile::LinkHitRect(button) : button).translated(itemRect(index).topLeft());
    return area.left() <= x && x <= area.left() + area.width() && area.top() <= y &&
           y <= area.top() + area.height();
}

void IconGrid::TrackHover(int x, int y, int index) {
    State& s = *m_state;
    if (index >= 0 && index < tileCount()) {
        bool changed = false;
        int frame = tile::kFrameNormal;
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
            frame = tile::kFrameHot;
            changed = true;
        }
        const int anchor = anchorIndex();
        if (s.hoverIndex == anchor) {
            s.hoverIndex = -1;
        }
        if (s.hoverIndex != -1 && s.hoverIndex != anchor && s.hoverIndex != index) {
            PaintTile(s.listBox, s.hoverIndex, tile::kFrameNormal);
            s.hoverIndex = index;
            frame = tile::kFrameHot;
            changed = true;
        }
        if (changed) {
            PaintTile(s.listBox, index, index == anchor ? tile::kFrameSelected : frame);
        }
        return;
    }
    if (s.hoverIndex != -1) {
        PaintTile(s.listBox, s.hoverIndex, tile::kFrameNormal);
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
    press(tile.buttonState, HitButton(x, y, index), tile::ButtonReacts(tile.kind));
    press(tile.linkState, HitLink(x, y, index), tile::LinkReacts(tile.kind));
    if (changed) {
        PaintTile(s.listBox, index, index == anchorIndex() ? tile::kFrameSelected : tile::kFrameNormal);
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
        PaintTile(s.listBox, pressed, pressed == anchorIndex() ? tile::kFrameSelected : tile::kFrameNormal);
    }
    s.pressedIndex = -1;
}

}  // namespace ovelin::ui
