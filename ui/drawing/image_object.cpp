/*
 * Decodes image bytes, or creates off-screen bitmaps sized for a pixel ratio. Each loader releases
 * first, so a failure leaves the object empty.
 */
#include "ui/drawing/image_object.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <utility>

namespace ovelin::ui {

DrawStatus ImageObject::CreateBitmap(int width, int height, qreal pixelRatio) {
    Release();
    // Written as !(pixelRatio > 0) so that a NaN ratio is refused as well.
    if (width <= 0 || height <= 0 || !(pixelRatio > 0)) {
        return DrawStatus::InvalidParameter;
    }
    // Device pixels are rounded up so the bitmap covers the whole logical area: 101×50 at ratio
    // 1.5 gives 152×75.
    m_image = QImage(static_cast<int>(std::ceil(width * pixelRatio)),
                     static_cast<int>(std::ceil(height * pixelRatio)), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(pixelRatio);
    return m_image.isNull() ? DrawStatus::GenericError : DrawStatus::Ok;
}

DrawStatus ImageObject::LoadFromBytes(std::string_view bytes) {
    Release();
    if (bytes.empty()) {
        return DrawStatus::InvalidParameter;
    }
    // fromRawData wraps the caller's bytes without copying them, which is why the decoded image is
    // detached below.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format == "ico" || format == "icns") {
        // An icon file holds one picture per size: the largest scales down sharpest.
        int best = -1;
        qint64 bestArea = -1;
        // The loop also stops at the first picture the reader cannot jump to.
        for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
            const QSize size = reader.size();
            const qint64 area = static_cast<qint64>(size.width()) * size.height();
            if (area > bestArea) {
                bestArea = area;
                best = i;
            }
        }
        if (best >= 0) {
            reader.jumpToImage(best);
        } else {
            // When no size could be read, the reader is pointed back at the first picture.
            reader.jumpToImage(0);
        }
    }
    m_image = reader.read();
    m_image.detach();  // the bytes belong to the caller
    return m_image.isNull() ? DrawStatus::GenericError : DrawStatus::Ok;
}

void ImageObject::Store(QImage image) {
    m_image = std::move(image);
}

void ImageObject::Release() {
    m_image = QImage();
}

}  // namespace ovelin::ui
