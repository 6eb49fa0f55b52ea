#pragma once

namespace ovelin::ui {

// Result of a drawing-layer operation; callers in this program ignore it.
enum class DrawStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,  // the object (or one it was given) holds nothing
};

// Smoothing of lines and fills.
enum class SmoothingMode : int { None = 3, AntiAlias = 4 };

// How text is rasterised.
enum class TextRenderingHint : int { SingleBitPerPixel = 2, AntiAliasGridFit = 3, AntiAlias = 4 };

// Font style bits.
enum FontStyle : int { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4 };

// Unit of a font size.
enum class FontUnit : int { Point = 3, Pixel = 2 };

}  // namespace ovelin::ui
