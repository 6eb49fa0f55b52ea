#pragma once

#include <QPainter>
#include <memory>
#include <string_view>

#include "ui/drawing/draw_status.h"

class QWidget;

namespace ovelin::ui {

// Device pixels per unit of what `painter` really draws on: the screen's backing store during a
// window's paint, or the image a widget is rendered into.
qreal PaintPixelRatio(const QPainter& painter);

class BrushObject;
class FontObject;
class ImageObject;
class PenObject;

// Owns one drawing surface: on an off-screen bitmap, or on a window during its paint.
// Operations on an empty surface, or with an empty pen, brush, font or image, draw nothing and
// report InvalidParameter.
class GraphicsObject {
  public:
    GraphicsObject() = default;
    ~GraphicsObject() { Release(); }
    GraphicsObject(const GraphicsObject&) = delete;
    GraphicsObject& operator=(const GraphicsObject&) = delete;

    // A surface on the bitmap held by `image`; the image must outlive the surface.
    DrawStatus FromImage(ImageObject& image);
    // A surface on `window`; windows can only be drawn on while they handle their paint event.
    DrawStatus FromWindow(QWidget* window);
    // Borrows a surface a window's paint has already opened (released without ending it).
    DrawStatus FromPainter(QPainter* painter);
    void Release();

    DrawStatus SetSmoothingMode(SmoothingMode mode);
    DrawStatus SetTextRenderingHint(TextRenderingHint hint);
    DrawStatus FillRectangle(const BrushObject& brush, float x, float y, float width, float height);
    // A 1-pixel pen covers both end points.
    DrawStatus DrawLine(const PenObject& pen, float x1, float y1, float x2, float y2);
    // The outline covers columns x..x+width and rows y..y+height.
    DrawStatus DrawRectangle(const PenObject& pen, float x, float y, float width, float height);
    // Natural size, top-left corner at (x, y).
    DrawStatus DrawImage(const ImageObject& image, float x, float y);
    // Scaled into the rectangle.
    DrawStatus DrawImageRect(const ImageObject& image, float x, float y, float width, float height);
    // UTF-8 text whose layout box starts at (x, y) (top-left, not the baseline); neither wrapped
    // nor clipped; "\r\n" starts a new line. With a `maxWidth` above 0, each line longer than
    // that ends in "…" within it.
    DrawStatus DrawString(std::string_view text, float x, float y, const FontObject& font,
                          const BrushObject& brush, float maxWidth = 0);

    bool isEmpty() const { return m_painter == nullptr; }
    QPainter* painter() const { return m_painter; }

  private:
    // A painter of this object's own on `device`.
    DrawStatus paintOn(QPaintDevice* device);

    std::unique_ptr<QPainter> m_owned;
    QPainter* m_painter = nullptr;
};

}  // namespace ovelin::ui
