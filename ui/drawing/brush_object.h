#pragma once

#include <QBrush>
#include <cstdint>

#include "ui/drawing/draw_status.h"

namespace ovelin::ui {

// Owns one fill: a solid colour or a two-point linear gradient; empty until created.
class BrushObject {
  public:
    DrawStatus CreateSolid(std::uint32_t argb);
    // Colour 1 at (x1, y1) to colour 2 at (x2, y2), repeated beyond the two points.
    DrawStatus CreateLinearGradient(float x1, float y1, float x2, float y2, std::uint32_t argb1,
                                    std::uint32_t argb2);
    void Release() { m_brush = QBrush(); }

    bool isEmpty() const { return m_brush.style() == Qt::NoBrush; }
    const QBrush& brush() const { return m_brush; }

  private:
    QBrush m_brush;
};

}  // namespace ovelin::ui
