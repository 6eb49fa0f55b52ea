/*
 * Fills or empties the one QImage an ImageObject owns; each loader releases the old picture first,
 * so an invalid size, empty bytes or a failed decode leaves the object empty instead of holding
 * its previous image.
 */
#include "ui/image_object.h"

#include <utility>

namespace ovelin::ui {

DrawStatus ImageObject::CreateBitmap(int width, int height) {
    Release();
    if (width <= 0 || height <= 0) {
        return DrawStatus::InvalidParameter;
    }
    m_image = QImage(width, height, QImage::Format_RGB32);
    return m_image.isNull() ? DrawStatus::GenericError : DrawStatus::Ok;
}

DrawStatus ImageObject::LoadFromBytes(std::string_view bytes) {
    Release();
    if (bytes.empty()) {
        return DrawStatus::InvalidParameter;
    }
    // QImage::fromData finds the format from the bytes' own header; an unknown or damaged format
    // gives a null image.
    m_image = QImage::fromData(
        QByteArrayView(reinterpret_cast<const uchar*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return m_image.isNull() ? DrawStatus::GenericError : DrawStatus::Ok;
}

void ImageObject::Store(QImage image) {
    m_image = std::move(image);
}

void ImageObject::Release() {
    m_image = QImage();
}

}  // namespace ovelin::ui
