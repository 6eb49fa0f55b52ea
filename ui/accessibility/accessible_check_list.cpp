/*
 * Presents each top-level row of an EntryCheckList to assistive tools as an AccessibleCheckRow,
 * created on first request and kept by its registered id in m_items under its row number. child()
 * and indexOfChild() both work from that cache, so a row interface lives until child() finds it
 * stale and replaces it.
 */
#include "ui/accessibility/accessible_check_list.h"

#include "ui/accessibility/accessible_check_row.h"
#include "ui/entry_check_list.h"

namespace ovelin::ui {

AccessibleCheckList::AccessibleCheckList(EntryCheckList* list) : AccessibleItemList(list) {}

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
    const auto found = m_items.find(index);
    if (found != m_items.end()) {
        auto* row = static_cast<AccessibleCheckRow*>(QAccessible::accessibleInterface(found->second));
        if (row != nullptr && row->isValid() && row->row() == index) {
            return row;
        }
        // The list was refilled: that row is another entry now.
        QAccessible::deleteAccessibleInterface(found->second);
        m_items.erase(found);
    }
    auto* row = new AccessibleCheckRow(list(), list()->model()->index(index, 0));
    m_items.emplace(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int AccessibleCheckList::indexOfChild(const QAccessibleInterface* child) const {
    for (const auto& [row, id] : m_items) {
        if (QAccessible::accessibleInterface(id) == child) {
            // A cached row whose model index has gone invalid counts as no child at all, not as
            // its old row.
            return static_cast<const AccessibleCheckRow*>(child)->isValid() ? row : -1;
        }
    }
    return -1;
}

}  // namespace ovelin::ui
