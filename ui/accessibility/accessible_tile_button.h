#pragma once

#include <QPointer>

#include "ui/accessibility/accessible_leaf.h"
#include "ui/accessibility/accessible_view_item.h"

namespace ovelin::ui {

class IconGrid;

// The picture button of a tile: a push button named "<caption> <entry>" ("下载软件 7-Zip")
// whose press action does what a click on it does.
class AccessibleTileButton : public AccessibleLeaf<AccessibleViewItem> {
  public:
    AccessibleTileButton(IconGrid* grid, int row, unsigned long generation);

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

    QPointer<IconGrid> m_grid;
    int m_row;
    unsigned long m_generation;
};

}  // namespace ovelin::ui
