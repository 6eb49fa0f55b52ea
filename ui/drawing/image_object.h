#pragma once

#include <QImage>
#include <string_view>

#include "ui/drawing/draw_status.h"

namespace ovelin::ui {

// Owns one picture: a decoded image or an off-screen bitmap; empty until something is loaded.
// Loading or creating replaces what the object held, and a failure leaves it empty.
class ImageObject {
  public:
    ImageObject() = default;
    ImageObject(const ImageObject&) = delete;
    ImageObject& operator=(const ImageObject&) = delete;
    ImageObject(ImageObject&&) noexcept = default;
    ImageObject& operator=(ImageObject&&) noexcept = default;

    // A 32-bit bitmap (RGB, no alpha) of the given size in device-independent pixels, holding
    // `pixelRatio` device pixels per unit (so that a surface on it draws sharp on a scaled
    // screen); contents undefined until painted.
    DrawStatus CreateBitmap(int width, int height, qreal pixelRatio = 1.0);
    // Decodes PNG, ICO, GIF, JPEG or BMP bytes; the format is found from the bytes themselves.
    // Of a file holding several sizes (an icon) the largest is kept, to be scaled down.
    DrawStatus LoadFromBytes(std::string_view bytes);
    // Keeps `image` in place of what the object held (a null image leaves it empty).
    void Store(QImage image);
    void Release();

    bool isEmpty() const { return m_image.isNull(); }
    // Size in device-independent pixels.
    int width() const { return qRound(m_image.width() / m_image.devicePixelRatio()); }
    int height() const { return qRound(m_image.height() / m_image.devicePixelRatio()); }
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

  private:
    QImage m_image;
};

}  // namespace ovelin::ui
