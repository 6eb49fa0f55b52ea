#include "ui/accessibility/accessible_check_list.h"

#include "ui/accessibility/accessible_check_row.h"
#include "ui/entry_check_list.h"

namespace ovelin::ui {

AccessibleCheckList::AccessibleCheckList(EntryCheckList* list) : QAccessibleWidget(list, QAccessible::List) {}

AccessibleCheckList::~AccessibleCheckList() {
    for (const auto& [row, id] : m_rows) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

EntryCheckList* AccessibleCheckList::list() const {
    return static_cast<EntryCheckList*>(widget());
}

int AccessibleCheckList::childCount() const {
    return list()->topLevelItemCount();
}

QAccessibleInterface* AccessibleCheckList::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    const auto found = m_rows.find(index);
    if (found != m_rows.end()) {
        auto* row = static_cast<AccessibleCheckRow*>(QAccessible::accessibleInterface(found->second));
        if (row != nullptr && row->isValid() && row->row() == index) {
            return row;
        }
        // The list was refilled: that row is another entry now.
        QAccessible::deleteAccessibleInterface(found->second);
        m_rows.erase(found);
    }
    auto* row = new AccessibleCheckRow(list(), list()->model()->index(index, 0));
    m_rows.emplace(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int AccessibleCheckList::indexOfChild(const QAccessibleInterface* child) const {
    for (const auto& [row, id] : m_rows) {
        if (QAccessible::accessibleInterface(id) == child) {
            return static_cast<const AccessibleCheckRow*>(child)->isValid() ? row : -1;
        }
    }
    return -1;
}

QAccessibleInterface* AccessibleCheckList::childAt(int x, int y) const {
    const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleCheckList::focusChild() const {
    const QModelIndex current = list()->currentIndex();
    return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

}  // namespace ovelin::ui
