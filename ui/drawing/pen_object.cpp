/*
 * Builds solid pens from 0xAARRGGBB colours.
 */
#include "ui/drawing/pen_object.h"

#include "ui/drawing/colors.h"

namespace ovelin::ui {

DrawStatus PenObject::Create(std::uint32_t argb, float width) {
    Release();
    // A negative width is refused; a width of 0 is accepted and gives Qt's one-pixel cosmetic pen.
    if (width < 0) {
        return DrawStatus::InvalidParameter;
    }
    // Square caps make a line cover both of its end points.
    m_pen = QPen(ArgbToQColor(argb), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return DrawStatus::Ok;
}

DrawStatus PenObject::SetColor(std::uint32_t argb) {
    if (isEmpty()) {
        return DrawStatus::InvalidParameter;
    }
    m_pen.setColor(ArgbToQColor(argb));
    return DrawStatus::Ok;
}

}  // namespace ovelin::ui
