#pragma once

#include <QColor>
#include <cstdint>

namespace ovelin::ui {

// The keyboard focus ring of the owner-drawn controls: a dark blue that stands out at 6.3:1
// against white (the blue of the buttons and the selection, RGB(26, 155, 249), reaches only
// 2.9:1). On the blue selection bar the ring is white.
inline QColor FocusRingColor() {
    return QColor(0, 95, 184);
}

// Windows colour value 0x00BBGGRR from its parts.
constexpr std::int32_t Rgb(int red, int green, int blue) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(red & 0xff) |
                                     (static_cast<std::uint32_t>(green & 0xff) << 8) |
                                     (static_cast<std::uint32_t>(blue & 0xff) << 16));
}

// Windows colour value and alpha to the drawing layer's 0xAARRGGBB.
constexpr std::uint32_t ToArgb(std::int32_t colorRef, int alpha) {
    const auto value = static_cast<std::uint32_t>(colorRef);
    const std::uint32_t red = value & 0xff;
    const std::uint32_t green = (value >> 8) & 0xff;
    const std::uint32_t blue = (value >> 16) & 0xff;
    return (static_cast<std::uint32_t>(alpha & 0xff) << 24) | (red << 16) | (green << 8) | blue;
}

inline QColor ArgbToQColor(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

inline QColor ColorRefToQColor(std::int32_t colorRef) {
    return QColor::fromRgba(ToArgb(colorRef, 255));
}

inline std::int32_t QColorToColorRef(const QColor& color) {
    return Rgb(color.red(), color.green(), color.blue());
}

}  // namespace ovelin::ui
