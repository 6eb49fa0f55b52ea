#pragma once

#include <QPersistentModelIndex>
#include <QPointer>

#include "ui/accessibility/accessible_leaf.h"
#include "ui/accessibility/accessible_view_item.h"

namespace ovelin::ui {

class EntryCheckList;

// One row of the check list: a check box named after its entry, with its date, size and
// description as its description; its toggle action ticks or unticks the row.
class AccessibleCheckRow : public AccessibleLeaf<AccessibleViewItem> {
  public:
    AccessibleCheckRow(EntryCheckList* list, const QModelIndex& index);

    int row() const { return m_index.row(); }
    bool isValid() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    QAbstractItemView* view() const override;
    QRect placement() const override;

    QPointer<EntryCheckList> m_list;
    QPersistentModelIndex m_index;  // column 0 of the row; invalid once the row is gone
};

}  // namespace ovelin::ui
