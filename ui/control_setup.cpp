/*
 * Applies the role table to Qt objects: each control gets its layout name as objectName and, when
 * it is a widget, the table's accessible name and description. The other helpers build labels
 * placed at fixed positions and paint a widget white.
 */
#include "ui/control_setup.h"

#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <string_view>

namespace ovelin::ui {

namespace {

QString fromView(std::string_view text) {
    // The view need not end in a null character, so its length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void NameControl(QObject* object, ControlRole role) {
    const ControlInfo& info = Control(role);
    object->setObjectName(fromView(info.layoutName));
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        // Empty table entries are skipped, so the widget keeps the accessible name and description
        // it already has.
        if (!info.accessibleName.empty()) widget->setAccessibleName(fromView(info.accessibleName));
        if (!info.description.empty()) widget->setAccessibleDescription(fromView(info.description));
    }
}

QLabel* MakeNamedLabel(QWidget* parent, ControlRole role, const QString& text, const QRect& place) {
    auto* label = Named(new QLabel(text, parent), role);
    label->setGeometry(place);
    return label;
}

void SetWhiteBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    widget->setPalette(pal);
}

}  // namespace ovelin::ui
