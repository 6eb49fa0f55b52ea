/*
 * Common ground for items a view draws. They have no QObject, their window is the view's top-level
 * window, their texts are read-only, and only the action interface is offered. The screen
 * rectangle and base state are derived from the subclass's view() and placement().
 */
#include "ui/accessibility/accessible_view_item.h"

#include <QWidget>

namespace ovelin::ui {

QObject* AccessibleViewItem::object() const {
    return nullptr;
}

QWindow* AccessibleViewItem::window() const {
    const QAbstractItemView* list = view();
    return list != nullptr ? list->window()->windowHandle() : nullptr;
}

void AccessibleViewItem::setText(QAccessible::Text, const QString&) {}

void* AccessibleViewItem::interface_cast(QAccessible::InterfaceType type) {
    // Every other interface type gives null.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QRect AccessibleViewItem::rect() const {
    const QAbstractItemView* list = isValid() ? view() : nullptr;
    if (list == nullptr) return {};
    const QRect local = placement();
    // placement is local to the viewport. For example, (10,20,100,40) in a viewport whose corner
    // is at screen point (300,200) becomes (310,220,100,40).
    return QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State AccessibleViewItem::placedState(const std::function<QRect()>& shown) const {
    QAccessible::State state;
    const QAbstractItemView* list = isValid() ? view() : nullptr;
    if (list == nullptr) {
        state.invalid = true;
    } else if (!list->isVisible()) {
        state.invisible = true;
        state.offscreen = true;
    } else if (shown && !list->viewport()->rect().intersects(shown())) {
        state.offscreen = true;
    }
    return state;
}

}  // namespace ovelin::ui
