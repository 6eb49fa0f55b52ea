#pragma once

#include "ui/accessibility/accessible_item_list.h"

namespace ovelin::ui {

class EntryCheckList;

// The check list as assistive tools see it: a list of check boxes, one per row, each named after
// its entry (AccessibleCheckRow).
class AccessibleCheckList : public AccessibleItemList {
  public:
    explicit AccessibleCheckList(EntryCheckList* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    EntryCheckList* list() const;
};

}  // namespace ovelin::ui
