/*
 * Reads the status panel's name from its text label, so the alert role speaks what the panel
 * shows. Other texts come from QAccessibleWidget.
 */
#include "ui/accessibility/accessible_status_panel.h"

#include <QLabel>

#include "ui/status_panel.h"

namespace ovelin::ui {

AccessibleStatusPanel::AccessibleStatusPanel(StatusPanel* panel)
    : QAccessibleWidget(panel, QAccessible::AlertMessage) {}

QString AccessibleStatusPanel::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        // The label is read on every call, so the name follows each change of the label's text.
        return static_cast<const StatusPanel*>(widget())->textLabel()->text();
    }
    return QAccessibleWidget::text(t);
}

}  // namespace ovelin::ui
