#pragma once

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <map>

namespace ovelin::ui {

// A view's list as assistive tools see it: a list whose children are the items the view draws
// (tiles, check-list rows), each an accessible object of its own, made when first asked for and
// kept, by row, until the list forgets them.
class AccessibleItemList : public QAccessibleWidget {
  public:
    explicit AccessibleItemList(QAbstractItemView* view);
    ~AccessibleItemList() override;
    AccessibleItemList(const AccessibleItemList&) = delete;
    AccessibleItemList& operator=(const AccessibleItemList&) = delete;

    // The item under a point of the screen.
    QAccessibleInterface* childAt(int x, int y) const override;
    // The current item while the view has the keyboard.
    QAccessibleInterface* focusChild() const override;

  protected:
    QAbstractItemView* view() const;
    // Deletes every item object made so far (the view was refilled).
    void forgetItems() const;

    // The item objects made so far, by row.
    mutable std::map<int, QAccessible::Id> m_items;
};

}  // namespace ovelin::ui
