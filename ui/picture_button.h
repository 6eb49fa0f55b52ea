#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <string_view>

namespace ovelin::ui {

// A button drawn only from pictures: one for rest, one while the mouse is over it and one
// while it is held down. It is reached with Tab, pressed with Space or Enter, and shows a focus
// ring while it has the keyboard focus. On a scaled screen it draws its double-size pictures.
class PictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed);
    // Loads "<base>_normal.png", "<base>_hover.png" and "<base>_pressed.png" from the built-in
    // pictures (and their "@2x" versions where they exist); false when one of them is missing.
    bool setBuiltInPictures(std::string_view base);

    // The picture the button shows now (rest, hover or pressed), at `pixelRatio` device pixels
    // per unit: the double-size picture above 1 where there is one.
    const QPixmap& currentPicture(qreal pixelRatio = 1.0) const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    QPixmap m_normal2x;
    QPixmap m_hover2x;
    QPixmap m_pressed2x;
    bool m_hovered = false;
};

}  // namespace ovelin::ui
