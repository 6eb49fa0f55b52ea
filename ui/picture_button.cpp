/*
 * Draws a button only from pixmaps chosen by its state. setPictures or setBuiltInPictures fill the
 * rest, hover and pressed pictures; enter and leave events keep the hover flag; paintEvent asks
 * currentPicture for the picture matching isDown, hover and the painter's pixel ratio, then adds a
 * focus ring while focused.
 */
#include "ui/picture_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <string>

#include "assets/embedded_assets.h"
#include "ui/drawing/colors.h"
#include "ui/drawing/graphics_object.h"

namespace ovelin::ui {

namespace {

// A missing asset or undecodable bytes give a null pixmap.
QPixmap builtInPixmap(const std::string& name) {
    const std::string_view bytes = assets::assetBytes(name);
    QPixmap pixmap;
    if (!bytes.empty()) {
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
    }
    return pixmap;
}

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a mouse press does not take the focus away from the list the user works in.
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed) {
    m_normal = normal;
    // Missing pictures fall back along a chain: no hover picture reuses the rest picture, and no
    // pressed picture reuses the hover one, which may itself be the rest picture.
    m_hover = hover.isNull() ? normal : hover;
    m_pressed = pressed.isNull() ? m_hover : pressed;
    update();
}

bool PictureButton::setBuiltInPictures(std::string_view base) {
    const std::string prefix(base);
    const QPixmap normal = builtInPixmap(prefix + "_normal.png");
    const QPixmap hover = builtInPixmap(prefix + "_hover.png");
    const QPixmap pressed = builtInPixmap(prefix + "_pressed.png");
    setPictures(normal, hover, pressed);
    // The @2x pictures are optional; one that stays null makes currentPicture fall back to the
    // single-size picture.
    m_normal2x = builtInPixmap(prefix + "_normal@2x.png");
    m_hover2x = builtInPixmap(prefix + "_hover@2x.png");
    m_pressed2x = builtInPixmap(prefix + "_pressed@2x.png");
    for (QPixmap* picture : {&m_normal2x, &m_hover2x, &m_pressed2x}) {
        // A ratio of 2 makes each doubled pixmap report half its pixel size in logical units,
        // matching the single-size pictures.
        picture->setDevicePixelRatio(2.0);
    }
    return !normal.isNull() && !hover.isNull() && !pressed.isNull();
}

const QPixmap& PictureButton::currentPicture(qreal pixelRatio) const {
    const bool large = pixelRatio > 1.0;
    const QPixmap& one = isDown() ? m_pressed : (m_hovered ? m_hover : m_normal);
    const QPixmap& two = isDown() ? m_pressed2x : (m_hovered ? m_hover2x : m_normal2x);
    // Example: at ratio 1.5 while hovered, m_hover2x is drawn if it loaded; at ratio 1.0 the
    // single-size picture is always drawn.
    return large && !two.isNull() ? two : one;
}

QSize PictureButton::sizeHint() const {
    return m_normal.isNull() ? QSize(16, 16) : m_normal.size();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = currentPicture(PaintPixelRatio(painter));
    if (!picture.isNull()) {
        // At 125 % or 150 % the double-size picture is scaled down, which stays sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(FocusRingColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own key; Enter presses a focused button too, as on Windows.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Any modifier other than the keypad flag sends the key to the base class instead, so
        // Ctrl+Enter does not click; the keypad's Enter carries KeypadModifier and still clicks.
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace ovelin::ui
