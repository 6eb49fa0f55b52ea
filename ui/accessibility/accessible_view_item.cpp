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
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QRect AccessibleViewItem::onScreen(const QRect& local) const {
    const QAbstractItemView* list = view();
    if (list == nullptr) return {};
    return QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

}  // namespace ovelin::ui
