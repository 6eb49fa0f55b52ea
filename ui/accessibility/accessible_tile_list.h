#pragma once

#include <QPointer>

#include "ui/accessibility/accessible_item_list.h"

class QListWidget;

namespace ovelin::ui {

class IconGrid;

// The icon grid's list box as assistive tools see it: a list whose children are the tiles
// (AccessibleTile), one per entry, in the grid's order.
class AccessibleTileList : public AccessibleItemList {
  public:
    AccessibleTileList(QListWidget* list, IconGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    void forgetOldTiles() const;

    QPointer<IconGrid> m_grid;
    mutable unsigned long m_generation = 0;
};

}  // namespace ovelin::ui
