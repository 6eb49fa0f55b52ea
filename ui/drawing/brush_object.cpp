/*
 * Builds the brushes the drawing layer fills with, from 0xAARRGGBB colours; a refused gradient
 * leaves the object empty.
 */
#include "ui/drawing/brush_object.h"

#include <QLinearGradient>

#include "ui/drawing/colors.h"

namespace ovelin::ui {

DrawStatus BrushObject::CreateSolid(std::uint32_t argb) {
    m_brush = QBrush(ArgbToQColor(argb));
    return DrawStatus::Ok;
}

DrawStatus BrushObject::CreateLinearGradient(float x1, float y1, float x2, float y2, std::uint32_t argb1,
                                             std::uint32_t argb2) {
    Release();
    // Two equal points give the gradient no direction, so it is refused, and the object stays
    // empty after the Release above.
    if (x1 == x2 && y1 == y2) {
        return DrawStatus::InvalidParameter;
    }
    QLinearGradient gradient(x1, y1, x2, y2);
    gradient.setColorAt(0.0, ArgbToQColor(argb1));
    gradient.setColorAt(1.0, ArgbToQColor(argb2));
    gradient.setSpread(QGradient::RepeatSpread);
    m_brush = QBrush(gradient);
    return DrawStatus::Ok;
}

}  // namespace ovelin::ui
