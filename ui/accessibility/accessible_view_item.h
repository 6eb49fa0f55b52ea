#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QRect>

namespace ovelin::ui {

// An item a view draws (a tile, its picture button, a check-list row) as an accessible object:
// it has no QObject of its own, belongs to the view's window, lies in the view's viewport, and
// offers actions; its texts are the view's, not to be set from outside.
class AccessibleViewItem : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    QObject* object() const override;
    QWindow* window() const override;
    void setText(QAccessible::Text t, const QString& text) override;
    void* interface_cast(QAccessible::InterfaceType type) override;

  protected:
    // The view that draws the item; null once it is gone.
    virtual QAbstractItemView* view() const = 0;
    // `local`, a rectangle of the view's viewport, on the screen; empty without a view.
    QRect onScreen(const QRect& local) const;
};

}  // namespace ovelin::ui
