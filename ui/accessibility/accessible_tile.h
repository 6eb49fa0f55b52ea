#pragma once

#include <QPointer>

#include "ui/accessibility/accessible_view_item.h"

namespace ovelin::ui {

class IconGrid;

// One tile: an item named after its entry, its detail lines (description, date, size) as its
// description, and its picture button as its one child (information tiles have none).
class AccessibleTile : public AccessibleViewItem {
  public:
    AccessibleTile(IconGrid* grid, int row, unsigned long generation);
    ~AccessibleTile() override;

    int row() const { return m_row; }
    // The grid still holds this tile (no refill since it was made).
    bool isValid() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // The tile's name as a screen reader reads it (the whole entry name).
    QString name() const;

  private:
    QAbstractItemView* view() const override;
    QRect placement() const override;

    QPointer<IconGrid> m_grid;
    int m_row;
    unsigned long m_generation;
    mutable QAccessible::Id m_button = 0;
};

}  // namespace ovelin::ui
