#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

namespace ovelin::ui {

class IconGrid;

// The picture button of a tile: a push button named "<caption> <entry>" ("下载软件 7-Zip")
// whose press action does what a click on it does.
class AccessibleTileButton : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    AccessibleTileButton(IconGrid* grid, int row, unsigned long generation);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    QPointer<IconGrid> m_grid;
    int m_row;
    unsigned long m_generation;
};

}  // namespace ovelin::ui
