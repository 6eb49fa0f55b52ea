#pragma once

#include <QAccessibleWidget>
#include <map>

namespace ovelin::ui {

class EntryCheckList;

// The check list as assistive tools see it: a list of check boxes, one per row, each named after
// its entry (AccessibleCheckRow).
class AccessibleCheckList : public QAccessibleWidget {
  public:
    explicit AccessibleCheckList(EntryCheckList* list);
    ~AccessibleCheckList() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

  private:
    EntryCheckList* list() const;

    mutable std::map<int, QAccessible::Id> m_rows;
};

}  // namespace ovelin::ui
