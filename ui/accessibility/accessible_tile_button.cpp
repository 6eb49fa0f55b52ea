/*
 * The button interface repeats its tile's validity check, using the same grid, row and generation.
 * It finds its parent by asking the list interface for the tile at its row. Its name joins the
 * caption with the tile's name, and its state and actions follow buttonReacts. Presses are queued
 * and replayed as a grid click only if the grid has not been refilled meanwhile.
 */
#include "ui/accessibility/accessible_tile_button.h"

#include <QListWidget>
#include <QMetaObject>

#include "ui/accessibility/accessible_tile.h"
#include "ui/icon_grid.h"

namespace ovelin::ui {

AccessibleTileButton::AccessibleTileButton(IconGrid* grid, int row, unsigned long generation)
    : m_grid(grid), m_row(row), m_generation(generation) {}

bool AccessibleTileButton::isValid() const {
    return m_grid && m_grid->listBox() && m_grid->generation() == m_generation && m_row < m_grid->tileCount();
}

QAbstractItemView* AccessibleTileButton::view() const {
    return m_grid ? m_grid->listBox() : nullptr;
}

QAccessibleInterface* AccessibleTileButton::parent() const {
    if (!isValid()) {
        return nullptr;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_grid->listBox());
    // The list caches one tile per row, so this returns the tile that made this button.
    return list != nullptr ? list->child(m_row) : nullptr;
}

QString AccessibleTileButton::text(QAccessible::Text t) const {
    if (!isValid() || t != QAccessible::Name) {
        return {};
    }
    // The parent comes from the tile list, whose children are AccessibleTile objects, which is
    // what this cast relies on.
    const auto* tile = static_cast<const AccessibleTile*>(parent());
    // For example, caption "下载软件" and tile name "7-Zip" give "下载软件 7-Zip".
    return QString::fromStdString(m_grid->buttonCaption(m_row)) + u' ' + (tile ? tile->name() : QString());
}

QRect AccessibleTileButton::placement() const {
    return m_grid->buttonRect(m_row);
}

QAccessible::Role AccessibleTileButton::role() const {
    return QAccessible::PushButton;
}

QAccessible::State AccessibleTileButton::state() const {
    // Whether it is scrolled out of sight is its tile's to say.
    QAccessible::State state = placedState({});
    if (!state.invalid) {
        // A button that does not react to clicks reports as disabled.
        state.disabled = !m_grid->buttonReacts(m_row);
    }
    return state;
}

QStringList AccessibleTileButton::actionNames() const {
    // The press action is offered only while a click would do something.
    return isValid() && m_grid->buttonReacts(m_row) ? QStringList{pressAction()} : QStringList{};
}

void AccessibleTileButton::doAction(const QString& actionName) {
    if (!isValid() || actionName != pressAction()) {
        return;
    }
    // After the assistive tool's call has been answered, as a click would: the download may ask
    // a question of its own, which must not hold the caller.
    const QPointer<IconGrid> grid = m_grid;
    const int row = m_row;
    const unsigned long generation = m_generation;
    QMetaObject::invokeMethod(
        grid,
        [grid, row, generation] {
            // The generation is checked again because a refill between the press and this call
            // would put another entry at the same row.
            if (grid && grid->generation() == generation) grid->ClickButton(row);
        },
        Qt::QueuedConnection);
}

QStringList AccessibleTileButton::keyBindingsForAction(const QString& actionName) const {
    return actionName == pressAction() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")}
                                       : QStringList{};
}

}  // namespace ovelin::ui
