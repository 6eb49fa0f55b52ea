/*
 * Builds accessible interfaces for the program's owner-drawn widgets and returns null for every
 * other object, so Qt falls back to its own interfaces. The checks run in a fixed order: an icon
 * grid's list box, then the check list, then the progress track, then the status panel.
 */
#include "ui/accessibility/accessible_factory.h"

#include <QListWidget>

#include "ui/accessibility/accessible_check_list.h"
#include "ui/accessibility/accessible_progress_track.h"
#include "ui/accessibility/accessible_status_panel.h"
#include "ui/accessibility/accessible_tile_list.h"
#include "ui/entry_check_list.h"
#include "ui/icon_grid.h"
#include "ui/progress_track.h"
#include "ui/status_panel.h"

namespace ovelin::ui {

QAccessibleInterface* CreateAccessibleInterface(const QString& className, QObject* object) {
    // Qt asks once per class of the object's ancestry, most derived first: answer that first ask.
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    // The grid test comes first. It needs both an IconGrid that owns this object and an object
    // that is a QListWidget. A plain QListWidget with no grid falls through to the later checks.
    if (IconGrid* grid = IconGrid::ofListBox(object)) {
        if (auto* list = qobject_cast<QListWidget*>(object)) {
            return new AccessibleTileList(list, grid);
        }
    }
    if (auto* list = qobject_cast<EntryCheckList*>(object)) {
        return new AccessibleCheckList(list);
    }
    if (auto* track = qobject_cast<ProgressTrack*>(object)) {
        return new AccessibleProgressTrack(track);
    }
    if (auto* panel = qobject_cast<StatusPanel*>(object)) {
        return new AccessibleStatusPanel(panel);
    }
    return nullptr;
}

}  // namespace ovelin::ui
