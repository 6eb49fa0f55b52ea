/*
 * Base list for views whose items are drawn rather than being widgets. Lookups at a point or for
 * the focus are turned into a model row and handed to the subclass's child(row), which fills
 * m_items. forgetItems and the destructor release the item interfaces registered there.
 */
#include "ui/accessibility/accessible_item_list.h"

namespace ovelin::ui {

AccessibleItemList::AccessibleItemList(QAbstractItemView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

AccessibleItemList::~AccessibleItemList() {
    // The item interfaces are registered with Qt by id, so they are deleted here rather than left
    // behind when the list goes away.
    forgetItems();
}

QAbstractItemView* AccessibleItemList::view() const {
    return static_cast<QAbstractItemView*>(widget());
}

void AccessibleItemList::forgetItems() const {
    for (const auto& [row, id] : m_items) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_items.clear();
}

QAccessibleInterface* AccessibleItemList::childAt(int x, int y) const {
    // indexAt takes viewport coordinates, so the screen point is mapped into the viewport first.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleItemList::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    // Without keyboard focus in the view there is no focus child, even when the view has a current
    // row.
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

}  // namespace ovelin::ui
