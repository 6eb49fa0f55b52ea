#include "ui/picture_button.h"

#include <QPainter>
#include <string>

#include "assets/embedded_assets.h"

namespace ovelin::ui {

namespace {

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
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed) {
    m_normal = normal;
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
    return !normal.isNull() && !hover.isNull() && !pressed.isNull();
}

const QPixmap& PictureButton::currentPicture() const {
    if (isDown()) {
        return m_pressed;
    }
    return m_hovered ? m_hover : m_normal;
}

QSize PictureButton::sizeHint() const {
    return m_normal.isNull() ? QSize(16, 16) : m_normal.size();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = currentPicture();
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
    }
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
