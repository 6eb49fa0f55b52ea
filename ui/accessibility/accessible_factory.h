#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace ovelin::ui {

// Makes the accessible interfaces of the owner-drawn controls (the tile grid, the check list,
// the progress bar, the status panel); null for every other object, which Qt's own interfaces
// serve. The program installs it once with QAccessible::installFactory.
QAccessibleInterface* CreateAccessibleInterface(const QString& className, QObject* object);

}  // namespace ovelin::ui
