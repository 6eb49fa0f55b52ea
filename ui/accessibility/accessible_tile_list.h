#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

class QListWidget;

namespace ovelin::ui {

class IconGrid;

// The icon grid's list box as assistive tools see it: a list whose children are the tiles
// (AccessibleTile), one per entry, in the grid's order.
class AccessibleTileList : public QAccessibleWidget {
  public:
    AccessibleTileList(QListWidget* list, IconGrid* grid);
    ~AccessibleTileList() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

  private:
    void forgetOldTiles() const;

    QPointer<IconGrid> m_grid;
    mutable unsigned long m_generation = 0;
    mutable std::map<int, QAccessible::Id> m_tiles;
};

}  // namespace ovelin::ui
