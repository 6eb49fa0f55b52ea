#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <string_view>

namespace ovelin::ui {

// A button drawn only from pictures: one for rest, one while the mouse is over it and one
// while it is held down.
class PictureButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed);
    // Loads "<base>_normal.png", "<base>_hover.png" and "<base>_pressed.png" from the built-in
    // pictures; false when one of them is missing.
    bool setBuiltInPictures(std::string_view base);

    // The picture the button shows now (rest, hover or pressed).
    const QPixmap& currentPicture() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    bool m_hovered = false;
};

}  // namespace ovelin::ui
