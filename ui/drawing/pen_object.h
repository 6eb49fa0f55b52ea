#pragma once

#include <QPen>
#include <cstdint>

#include "ui/drawing/draw_status.h"

namespace ovelin::ui {

// Owns one solid pen; empty until created.
class PenObject {
  public:
    DrawStatus Create(std::uint32_t argb, float width);
    // Recolours the pen it holds; refused while empty.
    DrawStatus SetColor(std::uint32_t argb);
    void Release() { m_pen = QPen(Qt::NoPen); }

    bool isEmpty() const { return m_pen.style() == Qt::NoPen; }
    const QPen& pen() const { return m_pen; }

  private:
    QPen m_pen{Qt::NoPen};
};

}  // namespace ovelin::ui
