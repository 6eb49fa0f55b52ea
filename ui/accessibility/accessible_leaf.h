#pragma once

#include <QAccessible>

namespace ovelin::ui {

// An accessible object without children of its own (a tile's button, a check-list row, the
// progress bar, whose fill is part of it): none to find, at a point or by number.
template <typename Base>
class AccessibleLeaf : public Base {
  public:
    using Base::Base;

    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

}  // namespace ovelin::ui
