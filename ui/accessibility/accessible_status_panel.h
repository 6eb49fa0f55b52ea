#pragma once

#include <QAccessibleWidget>

namespace ovelin::ui {

class StatusPanel;

// The status panel as an alert: its text is its name, and a screen reader announces it when the
// panel shows or its text changes.
class AccessibleStatusPanel : public QAccessibleWidget {
  public:
    explicit AccessibleStatusPanel(StatusPanel* panel);

    QString text(QAccessible::Text t) const override;
};

}  // namespace ovelin::ui
