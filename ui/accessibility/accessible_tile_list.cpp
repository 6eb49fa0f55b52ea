#include "ui/accessibility/accessible_tile_list.h"

#include <QListWidget>

#include "ui/accessibility/accessible_tile.h"
#include "ui/icon_grid.h"

namespace ovelin::ui {

AccessibleTileList::AccessibleTileList(QListWidget* list, IconGrid* grid)
    : QAccessibleWidget(list, QAccessible::List), m_grid(grid), m_generation(grid->generation()) {}

AccessibleTileList::~AccessibleTileList() {
    for (const auto& [row, id] : m_tiles) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void AccessibleTileList::forgetOldTiles() const {
    if (m_grid && m_grid->generation() == m_generation) {
        return;
    }
    for (const auto& [row, id] : m_tiles) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_tiles.clear();
    m_generation = m_grid ? m_grid->generation() : 0;
}

int AccessibleTileList::childCount() const {
    return m_grid ? m_grid->tileCount() : 0;
}

QAccessibleInterface* AccessibleTileList::child(int index) const {
    forgetOldTiles();
    if (!m_grid || index < 0 || index >= m_grid->tileCount()) {
        return nullptr;
    }
    const auto found = m_tiles.find(index);
    if (found != m_tiles.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    auto* tile = new AccessibleTile(m_grid, index, m_generation);
    m_tiles.emplace(index, QAccessible::registerAccessibleInterface(tile));
    return tile;
}

int AccessibleTileList::indexOfChild(const QAccessibleInterface* child) const {
    forgetOldTiles();
    for (const auto& [row, id] : m_tiles) {
        if (QAccessible::accessibleInterface(id) == child) return row;
    }
    return -1;
}

QAccessibleInterface* AccessibleTileList::childAt(int x, int y) const {
    if (!m_grid) {
        return nullptr;
    }
    const auto* list = static_cast<const QListWidget*>(widget());
    const QPoint local = list->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleTileList::focusChild() const {
    const auto* list = static_cast<const QListWidget*>(widget());
    if (!list->hasFocus() || list->currentRow() < 0) {
        return nullptr;
    }
    return child(list->currentRow());
}

}  // namespace ovelin::ui
