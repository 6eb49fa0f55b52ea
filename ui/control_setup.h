#pragma once

#include <QString>

#include "ui/control_role.h"

class QLabel;
class QObject;
class QRect;
class QWidget;

namespace ovelin::ui {

// Gives `object` the layout name of `role` as its objectName and, for a widget, the accessible
// name and description the role table gives it.
void NameControl(QObject* object, ControlRole role);

template <typename Object>
Object* Named(Object* object, ControlRole role) {
    NameControl(object, role);
    return object;
}

// A label of `role` with `text` at `place` on `parent`.
QLabel* MakeNamedLabel(QWidget* parent, ControlRole role, const QString& text, const QRect& place);

// The window's white: its own background and the base of its views.
void SetWhiteBackground(QWidget* widget);

}  // namespace ovelin::ui
