/*
 * Wraps a QPainter as a drawing surface that either owns its painter (on an image, or on a window
 * inside its paint event) or borrows one that is already open. Each drawing call first checks that
 * a painter and the given pen, brush, font or image are present; if one is missing it reports
 * InvalidParameter and draws nothing. Release ends only an owned painter, so a borrowed one stays
 * active for its owner.
 */
#include "ui/drawing/graphics_object.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "ui/drawing/brush_object.h"
#include "ui/drawing/font_object.h"
#include "ui/drawing/image_object.h"
#include "ui/drawing/pen_object.h"

namespace ovelin::ui {

qreal PaintPixelRatio(const QPainter& painter) {
    // The device's own ratio, or 1 when the painter has no device. The engine's device can be the
    // backing store the widget is really painted into, and the larger ratio wins: a widget at 1.0
    // on a 2.0 backing store gives 2.0.
    qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    if (const QPaintEngine* engine = painter.paintEngine();
        engine != nullptr && engine->paintDevice() != nullptr) {
        ratio = std::max(ratio, engine->paintDevice()->devicePixelRatioF());
    }
    return ratio;
}

DrawStatus GraphicsObject::FromImage(ImageObject& image) {
    // Releasing first means a refused call leaves the object empty rather than still holding the
    // previous surface.
    Release();
    if (image.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    return paintOn(&image.image());
}

DrawStatus GraphicsObject::FromWindow(QWidget* window) {
    Release();
    // Qt lets a widget be painted only while it handles its paint event, and this attribute marks
    // that state.
    if (window == nullptr || !window->testAttribute(Qt::WA_WState_InPaintEvent)) {
        return DrawStatus::InvalidParameter;
    }
    return paintOn(window);
}

DrawStatus GraphicsObject::paintOn(QPaintDevice* device) {
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device)) {
        return DrawStatus::GenericError;
    }
    // The painter is kept only after begin succeeded, so an owned painter held here has been begun
    // on its device.
    m_owned = std::move(painter);
    m_painter = m_owned.get();
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::FromPainter(QPainter* painter) {
    Release();
    if (painter == nullptr || !painter->isActive()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter = painter;
    return DrawStatus::Ok;
}

void GraphicsObject::Release() {
    if (m_owned) {
        // Ending the painter completes its drawing on the device; a borrowed painter is left for
        // its owner to end.
        m_owned->end();
        m_owned.reset();
    }
    m_painter = nullptr;
}

DrawStatus GraphicsObject::SetSmoothingMode(SmoothingMode mode) {
    if (isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->setRenderHint(QPainter::Antialiasing, mode == SmoothingMode::AntiAlias);
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::SetTextRenderingHint(TextRenderingHint hint) {
    if (isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->setRenderHint(QPainter::TextAntialiasing, hint != TextRenderingHint::SingleBitPerPixel);
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::FillRectangle(const BrushObject& brush, float x, float y, float width,
                                         float height) {
    if (isEmpty() || brush.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->fillRect(QRectF(x, y, width, height), brush.brush());
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::DrawLine(const PenObject& pen, float x1, float y1, float x2, float y2) {
    if (isEmpty() || pen.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->setPen(pen.pen());
    m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::DrawRectangle(const PenObject& pen, float x, float y, float width, float height) {
    if (isEmpty() || pen.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->setPen(pen.pen());
    // Clearing the brush stops one left by an earlier caller of a borrowed painter from filling
    // the outline.
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRectF(x, y, width, height));
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::DrawImage(const ImageObject& image, float x, float y) {
    if (isEmpty() || image.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_painter->drawImage(QPointF(x, y), image.image());
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::DrawImageRect(const ImageObject& image, float x, float y, float width,
                                         float height) {
    if (isEmpty() || image.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    // The smoothing hint is saved and restored, so scaling here is smooth without changing how
    // later images are drawn.
    const bool smooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->drawImage(QRectF(x, y, width, height), image.image());
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return DrawStatus::Ok;
}

DrawStatus GraphicsObject::DrawString(std::string_view text, float x, float y, const FontObject& font,
                                      const BrushObject& brush, float maxWidth) {
    if (isEmpty() || font.isEmpty() || brush.isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    QString lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Windows and old Mac line ends both become \n, so "a\r\nb" and "a\rb" each draw as two lines.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_painter->setFont(font.font());
    // Qt draws text with the pen, so the brush becomes a cosmetic pen of width 0.
    m_painter->setPen(QPen(brush.brush(), 0));
    if (maxWidth > 0) {
        // Metrics are taken for the painter's device so that widths match what is drawn there.
        // Each line is elided on its own, because elidedText works on a single line.
        const QFontMetricsF metrics(font.font(), m_painter->device());
        QStringList elided = lines.split(QLatin1Char('\n'));
        for (QString& line : elided) {
            line = metrics.elidedText(line, Qt::ElideRight, maxWidth);
        }
        lines = elided.join(QLatin1Char('\n'));
    }
    // A layout box far larger than any tile: the text starts at its top-left corner and is
    // neither wrapped nor cut.
    constexpr qreal kUnbounded = 1 << 20;
    m_painter->drawText(QRectF(x, y, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop, lines);
    return DrawStatus::Ok;
}

}  // namespace ovelin::ui
