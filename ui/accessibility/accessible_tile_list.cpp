/*
 * Serves the icon grid's tiles as children. An AccessibleTile is made for a row on its first
 * request and its id is kept in m_items. Lookups by index or by object first call forgetOldTiles,
 * which drops every cached tile once the grid's generation has moved on. That way a row never maps
 * to a tile from an earlier fill.
 */
#include "ui/accessibility/accessible_tile_list.h"

#include <QListWidget>

#include "ui/accessibility/accessible_tile.h"
#include "ui/icon_grid.h"

namespace ovelin::ui {

AccessibleTileList::AccessibleTileList(QListWidget* list, IconGrid* grid)
    : AccessibleItemList(list), m_grid(grid), m_generation(grid->generation()) {}

void AccessibleTileList::forgetOldTiles() const {
    if (m_grid && m_grid->generation() == m_generation) {
        return;
    }
    forgetItems();
    // If the grid is gone, the generation falls back to 0.
    m_generation = m_grid ? m_grid->generation() : 0;
}

int AccessibleTileList::childCount() const {
    return m_grid ? m_grid->tileCount() : 0;
}

QAccessibleInterface* AccessibleTileList::child(int index) const {
    forgetOldTiles();
    // Out-of-range indices, and any index once the grid is gone, give null without creating
    // anything.
    if (!m_grid || index < 0 || index >= m_grid->tileCount()) {
        return nullptr;
    }
    const auto found = m_items.find(index);
    if (found != m_items.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    // The new tile takes the generation that forgetOldTiles has just brought up to date.
    auto* tile = new AccessibleTile(m_grid, index, m_generation);
    m_items.emplace(index, QAccessible::registerAccessibleInterface(tile));
    return tile;
}

int AccessibleTileList::indexOfChild(const QAccessibleInterface* child) const {
    forgetOldTiles();
    // Only cached tiles are searched. An interface not made by this list gives -1.
    for (const auto& [row, id] : m_items) {
        if (QAccessible::accessibleInterface(id) == child) return row;
    }
    return -1;
}

}  // namespace ovelin::ui
