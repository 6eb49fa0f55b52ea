#pragma once

#include <QImage>
#include <string_view>

#include "ui/draw_status.h"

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

    // A 32-bit bitmap (RGB, no alpha) of the given size; contents undefined until painted.
    DrawStatus CreateBitmap(int width, int height);
    // Decodes PNG, ICO, GIF, JPEG or BMP bytes; the format is found from the bytes themselves.
    DrawStatus LoadFromBytes(std::string_view bytes);
    // Keeps `image` in place of what the object held (a null image leaves it empty).
    void Store(QImage image);
    void Release();

    bool isEmpty() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

  private:
    QImage m_image;
};

}  // namespace ovelin::ui
