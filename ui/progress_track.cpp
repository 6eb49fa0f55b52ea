/*
 * Makes a grey label with a child fill label readable as a progress bar: the track filters the
 * fill's resize events, derives a percentage from the two widths and raises an accessibility
 * value-change event only when that percentage differs from the last one reported.
 */
#include "ui/progress_track.h"

#include <QAccessible>
#include <QEvent>
#include <algorithm>
#include <cmath>

namespace ovelin::ui {

ProgressTrack::ProgressTrack(QWidget* parent) : QLabel(parent), m_fill(new QLabel(this)) {
    setAutoFillBackground(true);
    QPalette trackPalette = palette();
    trackPalette.setColor(QPalette::Window, QColor(230, 230, 230));
    setPalette(trackPalette);

    m_fill->setAutoFillBackground(true);
    QPalette fillPalette = m_fill->palette();
    // A blue dark enough to stand out from the grey track (5:1).
    fillPalette.setColor(QPalette::Window, QColor(0, 95, 184));
    m_fill->setPalette(fillPalette);
    m_fill->installEventFilter(this);
}

int ProgressTrack::percent() const {
    // A zero-width track or a fill of 1 pixel or less reads 0. Example: a 50-pixel fill on a
    // 200-pixel track gives lround(25.0) = 25.
    if (width() <= 0 || m_fill->width() <= 1) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::lround(100.0 * m_fill->width() / width())), 0, 100);
}

bool ProgressTrack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fill && event->type() == QEvent::Resize) {
        const int value = percent();
        if (value != m_reported) {
            m_reported = value;
            QAccessibleValueChangeEvent changed(this, value);
            QAccessible::updateAccessibility(&changed);
        }
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace ovelin::ui
