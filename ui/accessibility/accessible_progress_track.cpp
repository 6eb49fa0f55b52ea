/*
 * Shows the progress track as a read-only progress bar with values 0 to 100. Both the Value text
 * and currentValue read the track's percent when asked. interface_cast hands out the value
 * interface so tools can query the numbers.
 */
#include "ui/accessibility/accessible_progress_track.h"

#include "ui/progress_track.h"

namespace ovelin::ui {

AccessibleProgressTrack::AccessibleProgressTrack(ProgressTrack* track)
    : AccessibleLeaf(track, QAccessible::ProgressBar) {}

ProgressTrack* AccessibleProgressTrack::track() const {
    return static_cast<ProgressTrack*>(widget());
}

QString AccessibleProgressTrack::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        // For example, a percent of 42 reads as "42%".
        return QString::number(track()->percent()) + u'%';
    }
    return QAccessibleWidget::text(t);
}

void* AccessibleProgressTrack::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        // Without this branch a tool asking for the value interface would get only what
        // QAccessibleWidget offers, which does not include this class's value methods.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QVariant AccessibleProgressTrack::currentValue() const {
    return track()->percent();
}

// Writes are ignored, so the bar stays read-only to assistive tools.
void AccessibleProgressTrack::setCurrentValue(const QVariant&) {}

QVariant AccessibleProgressTrack::maximumValue() const {
    return 100;
}

QVariant AccessibleProgressTrack::minimumValue() const {
    return 0;
}

QVariant AccessibleProgressTrack::minimumStepSize() const {
    return 1;
}

}  // namespace ovelin::ui
