/*
 * An accessible tile is keyed by its grid, its row and the grid generation seen when it was made.
 * isValid compares that generation, so a tile made before a refill goes invalid instead of
 * describing another entry. Its one possible child, the picture button, is made lazily, registered
 * with Qt and deleted with the tile. Texts come from the grid's tile data. State and the focus
 * action work through the grid's QListWidget.
 */
#include "ui/accessibility/accessible_tile.h"

#include <QListWidget>
#include <QWidget>

#include "ui/accessibility/accessible_text.h"
#include "ui/accessibility/accessible_tile_button.h"
#include "ui/icon_grid.h"

namespace ovelin::ui {

AccessibleTile::AccessibleTile(IconGrid* grid, int row, unsigned long generation)
    : m_grid(grid), m_row(row), m_generation(generation) {}

AccessibleTile::~AccessibleTile() {
    if (m_button != 0) {
        // The tile owns its button's registered interface, so it deletes it here.
        QAccessible::deleteAccessibleInterface(m_button);
    }
}

bool AccessibleTile::isValid() const {
    return m_grid && m_grid->listBox() && m_grid->generation() == m_generation && m_row < m_grid->tileCount();
}

QAbstractItemView* AccessibleTile::view() const {
    return m_grid ? m_grid->listBox() : nullptr;
}

QAccessibleInterface* AccessibleTile::childAt(int x, int y) const {
    // Asking for child 0 may create the button interface. The result is null when the tile has no
    // button.
    QAccessibleInterface* button = child(0);
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
}

QAccessibleInterface* AccessibleTile::parent() const {
    // Qt is asked for the list box's interface, which the factory makes as the tile list, so the
    // parent is the list whose children include this tile.
    return m_grid && m_grid->listBox() ? QAccessible::queryAccessibleInterface(m_grid->listBox()) : nullptr;
}

QAccessibleInterface* AccessibleTile::child(int index) const {
    // No child exists while the tile is invalid or its caption is empty.
    if (index != 0 || childCount() == 0) {
        return nullptr;
    }
    if (m_button == 0) {
        // The button is made once, with the same row and generation as the tile, so it goes
        // invalid together with it.
        m_button =
            QAccessible::registerAccessibleInterface(new AccessibleTileButton(m_grid, m_row, m_generation));
    }
    return QAccessible::accessibleInterface(m_button);
}

int AccessibleTile::childCount() const {
    return isValid() && !m_grid->buttonCaption(m_row).empty() ? 1 : 0;
}

int AccessibleTile::indexOfChild(const QAccessibleInterface* child) const {
    return m_button != 0 && QAccessible::accessibleInterface(m_button) == child ? 0 : -1;
}

QString AccessibleTile::name() const {
    if (!isValid()) {
        return {};
    }
    // An entry whose title leaves nothing to read gets the fallback text instead.
    return AccessibleEntryName(m_grid->GetTile(m_row).title, QStringLiteral("未命名条目"));
}

QString AccessibleTile::text(QAccessible::Text t) const {
    if (!isValid()) {
        return {};
    }
    switch (t) {
        case QAccessible::Name:
            return name();
        case QAccessible::Description: {
            const TileItem tile = m_grid->GetTile(m_row);
            const QString detail = AccessibleDetail(tile.detail);
            QString mark;
            // The queue state takes precedence over the downloaded mark. For example, detail "A"
            // on a downloaded tile with no queue state reads "A，已下载".
            if (!tile.queueState.empty()) {
                mark = QString::fromStdString(tile.queueState);
            } else if (tile.downloaded) {
                mark = QStringLiteral("已下载");
            }
            if (mark.isEmpty()) return detail;
            return detail.isEmpty() ? mark : detail + QStringLiteral("，") + mark;
        }
        default:
            return {};
    }
}

QRect AccessibleTile::placement() const {
    return m_grid->tileRect(m_row);
}

QAccessible::Role AccessibleTile::role() const {
    return QAccessible::ListItem;
}

QAccessible::State AccessibleTile::state() const {
    // The tile's own rectangle is passed in, so a tile scrolled out of the viewport is marked off
    // the screen.
    QAccessible::State state = placedState([this] { return placement(); });
    if (state.invalid) {
        return state;
    }
    // placedState has already found the item valid, so the grid and its list box exist here.
    QListWidget* list = m_grid->listBox();
    state.focusable = true;
    state.selectable = true;
    QListWidgetItem* item = list->item(m_row);
    state.selected = item != nullptr && item->isSelected();
    // The tile counts as focused only while the list holds the keyboard and this row is current.
    state.focused = list->hasFocus() && list->currentRow() == m_row;
    return state;
}

QStringList AccessibleTile::actionNames() const {
    return isValid() ? QStringList{setFocusAction()} : QStringList{};
}

void AccessibleTile::doAction(const QString& actionName) {
    if (!isValid() || actionName != setFocusAction()) {
        return;
    }
    QListWidget* list = m_grid->listBox();
    // The current row is set before the focus, so the focus lands on this tile.
    list->setCurrentRow(m_row);
    list->setFocus(Qt::OtherFocusReason);
}

QStringList AccessibleTile::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace ovelin::ui
