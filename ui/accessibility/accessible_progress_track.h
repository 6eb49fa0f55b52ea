#pragma once

#include <QAccessibleWidget>

#include "ui/accessibility/accessible_leaf.h"

namespace ovelin::ui {

class ProgressTrack;

// The download page's bar as a progress bar: value 0 to 100, named by its accessible name.
// The fill is part of the bar, not an object of its own.
class AccessibleProgressTrack : public AccessibleLeaf<QAccessibleWidget>, public QAccessibleValueInterface {
  public:
    explicit AccessibleProgressTrack(ProgressTrack* track);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

  private:
    ProgressTrack* track() const;
};

}  // namespace ovelin::ui
