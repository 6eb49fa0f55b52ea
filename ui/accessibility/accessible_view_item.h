#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRect>
#include <functional>

namespace ovelin::ui {

// An item a view draws (a tile, its picture button, a check-list row) as an accessible object:
// it has no QObject of its own, belongs to the view's window, lies in the view's viewport, and
// offers actions; its texts are the view's, not to be set from outside.
class AccessibleViewItem : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    QObject* object() const override;
    QWindow* window() const override;
    void setText(QAccessible::Text t, const QString& text) override;
    // placement() on the screen; empty once the item is no longer valid.
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

  protected:
    // The view that draws the item; null once it is gone.
    virtual QAbstractItemView* view() const = 0;
    // The item's rectangle in the view's viewport; asked only while the item is valid.
    virtual QRect placement() const = 0;
    // What the state of every item holds: invalid once the view no longer holds the item;
    // invisible and off the screen while the view is hidden; off the screen while `shown` (a
    // rectangle of the viewport, asked only while the item is valid) lies outside the viewport.
    QAccessible::State placedState(const std::function<QRect()>& shown) const;
};

}  // namespace ovelin::ui
