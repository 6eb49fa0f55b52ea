/*
 * Exercises the drawing wrappers against real Qt images. ImageObject decodes bytes or creates a
 * blank bitmap, and GraphicsObject binds to such a bitmap through FromImage. The graphics object
 * then draws with pen, brush and font objects, and Release ends the drawing so the bitmap's pixels
 * can be read. Each test checks status codes or the resulting pixels, counting dark pixels in an
 * area instead of matching exact glyph shapes. The font tests depend on which font families the
 * machine has installed.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <string>

#include "ui/drawing/brush_object.h"
#include "ui/drawing/colors.h"
#include "ui/drawing/font_object.h"
#include "ui/drawing/graphics_object.h"
#include "ui/drawing/image_object.h"
#include "ui/drawing/pen_object.h"

namespace ovelin::ui {
namespace {

// Returns an in-memory file of the given format holding a uniformly coloured picture of the given
// size, so a decoder can be checked by the width and height it reports; a save that fails is
// flagged with the format's name.
std::string encoded(const char* format, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// Both edges of the area are inclusive, as QRect's bottom and right are: QRect(20, 10, 60, 16)
// scans columns 20..79 and rows 10..25. A pixel counts when its HSL lightness is below 160, so
// white paper scores 0 and any count above 0 means something was drawn there.
int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y).lightness() < 160 ? 1 : 0;
        }
    }
    return count;
}

// A 1 x 1 GIF (Qt writes no GIF files, so this one is spelled out).
const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

TEST(DrawingTest, DecodesEveryTilePictureFormatFromMemory) {
    struct Case {
        const char* format;
        std::string bytes;
        int width;
        int height;
    };
    // The GIF case drops the literal's terminating NUL with sizeof minus 1; the explicit length
    // also keeps the zero bytes inside the data, which a plain C string would cut off.
    const Case cases[] = {{"PNG", encoded("PNG", 24, 16), 24, 16},
                          {"ICO", encoded("ICO", 32, 32), 32, 32},
                          {"JPEG", encoded("JPEG", 24, 16), 24, 16},
                          {"BMP", encoded("BMP", 24, 16), 24, 16},
                          {"GIF", std::string(kGif, sizeof kGif - 1), 1, 1}};
    for (const Case& c : cases) {
        ImageObject image;
        // A fresh ImageObject per case, so a format that fails leaves nothing behind for the next
        // one.
        EXPECT_EQ(image.LoadFromBytes(c.bytes), DrawStatus::Ok) << c.format;
        EXPECT_EQ(image.width(), c.width) << c.format;
        EXPECT_EQ(image.height(), c.height) << c.format;
    }
}

TEST(DrawingTest, UndecodableBytesLeaveTheImageEmptyAndDrawNothing) {
    ImageObject image;
    ASSERT_EQ(image.LoadFromBytes(encoded("PNG", 8, 8)), DrawStatus::Ok);
    // The object first holds a decoded 8 x 8 picture; a later failed load must not leave that
    // picture in place, which isEmpty checks. Empty input fails the same way.
    EXPECT_NE(image.LoadFromBytes("not a picture"), DrawStatus::Ok);
    EXPECT_TRUE(image.isEmpty()) << "the previous picture is released too";
    EXPECT_NE(image.LoadFromBytes(""), DrawStatus::Ok);
    EXPECT_TRUE(image.isEmpty());

    ImageObject bitmap;
    ASSERT_EQ(bitmap.CreateBitmap(20, 20), DrawStatus::Ok);
    bitmap.image().fill(Qt::white);
    GraphicsObject g;
    ASSERT_EQ(g.FromImage(bitmap), DrawStatus::Ok);
    // The empty image and the pen that was never created are both refused with InvalidParameter;
    // the all-white bitmap is checked after Release to prove that neither call drew anything.
    EXPECT_EQ(g.DrawImageRect(image, 0, 0, 20, 20), DrawStatus::InvalidParameter);
    PenObject emptyPen;
    EXPECT_EQ(g.DrawLine(emptyPen, 0, 0, 19, 19), DrawStatus::InvalidParameter);
    EXPECT_EQ(emptyPen.SetColor(0xff000000), DrawStatus::InvalidParameter);
    g.Release();
    EXPECT_EQ(darkPixels(bitmap.image(), bitmap.image().rect()), 0);
    // After Release the graphics object is no longer bound to a bitmap, so even a state change is
    // refused.
    EXPECT_EQ(g.SetSmoothingMode(SmoothingMode::None), DrawStatus::InvalidParameter);
}

TEST(DrawingTest, LinesAndOutlinesCoverBothEndsAtWholePixels) {
    ImageObject bitmap;
    ASSERT_EQ(bitmap.CreateBitmap(16, 16), DrawStatus::Ok);
    GraphicsObject g;
    ASSERT_EQ(g.FromImage(bitmap), DrawStatus::Ok);
    // Smoothing is off so edges fall on whole pixels and exact colours can be compared; blended
    // edges would give greys instead of black.
    g.SetSmoothingMode(SmoothingMode::None);
    BrushObject white;
    white.CreateSolid(ToArgb(Rgb(255, 255, 255), 255));
    g.FillRectangle(white, 0, 0, 16, 16);
    PenObject pen;
    pen.Create(ToArgb(Rgb(0, 0, 0), 255), 1);
    // Width 9 from column 1 puts the right edge at 1 + 9 = 10, so the outline covers ten columns
    // and ten rows, and the inside point (5, 5) stays white.
    g.DrawRectangle(pen, 1, 1, 9, 9);
    // Both endpoints are drawn: columns 0 through 12 of row 14, thirteen pixels, with column 13
    // and the rows above and below left white.
    g.DrawLine(pen, 0, 14, 12, 14);
    g.Release();
    const QImage& image = bitmap.image();
    const QColor black(Qt::black);
    const QColor paper(Qt::white);
    // The outline spans columns and rows 1..10.
    EXPECT_EQ(image.pixelColor(1, 1), black);
    EXPECT_EQ(image.pixelColor(10, 10), black);
    EXPECT_EQ(image.pixelColor(10, 5), black);
    EXPECT_EQ(image.pixelColor(5, 10), black);
    EXPECT_EQ(image.pixelColor(11, 5), paper);
    EXPECT_EQ(image.pixelColor(5, 11), paper);
    EXPECT_EQ(image.pixelColor(5, 5), paper);
    EXPECT_EQ(image.pixelColor(0, 5), paper);
    // The line covers row 14 from column 0 through 12.
    EXPECT_EQ(image.pixelColor(0, 14), black);
    EXPECT_EQ(image.pixelColor(12, 14), black);
    EXPECT_EQ(image.pixelColor(13, 14), paper);
    EXPECT_EQ(image.pixelColor(6, 13), paper);
    EXPECT_EQ(image.pixelColor(6, 15), paper);
}

// A face the machine lacks must resolve to a different, installed family that supports Simplified
// Chinese, while a name that resolves to itself comes back unchanged.
TEST(DrawingTest, MissingFaceFallsBackToAnInstalledChineseFace) {
    const QString face = FontObject::resolveFamily(QStringLiteral("simsun"));
    EXPECT_TRUE(QFontDatabase::hasFamily(face)) << face.toStdString();
    EXPECT_NE(face, QStringLiteral("simsun"));
    EXPECT_TRUE(QFontDatabase::writingSystems(face).contains(QFontDatabase::SimplifiedChinese))
        << face.toStdString();
    EXPECT_EQ(FontObject::resolveFamily(QStringLiteral("WenQuanYi Micro Hei")),
              QStringLiteral("WenQuanYi Micro Hei"));
}

TEST(DrawingTest, TextStartsAtTheTopLeftOfItsLayoutBox) {
    ImageObject bitmap;
    ASSERT_EQ(bitmap.CreateBitmap(200, 60), DrawStatus::Ok);
    bitmap.image().fill(Qt::white);
    GraphicsObject g;
    ASSERT_EQ(g.FromImage(bitmap), DrawStatus::Ok);
    g.SetTextRenderingHint(TextRenderingHint::AntiAliasGridFit);
    FontObject font;
    // FontUnit::Pixel makes the 14 a pixel size rather than a point size, which pixelSize
    // confirms.
    ASSERT_EQ(font.Create("simsun", 14, FontStyleBold, FontUnit::Pixel), DrawStatus::Ok);
    EXPECT_EQ(font.font().pixelSize(), 14);
    EXPECT_TRUE(font.font().bold());
    BrushObject brush;
    brush.CreateSolid(ToArgb(Rgb(56, 56, 56), 255));
    // The layout box's top-left is (20, 10), and the CRLF breaks the text into two lines.
    ASSERT_EQ(g.DrawString("下载软件\r\n第二行", 20, 10, font, brush), DrawStatus::Ok);
    g.Release();
    const QImage& image = bitmap.image();
    // The first line must ink rows 10..25 and the second rows 28..47, while rows 0..8 and columns
    // 0..18 stay blank, so no glyph rises above or starts left of the origin.
    EXPECT_GT(darkPixels(image, QRect(20, 10, 60, 16)), 30) << "first line just below the origin";
    EXPECT_GT(darkPixels(image, QRect(20, 28, 60, 20)), 30) << "second line";
    EXPECT_EQ(darkPixels(image, QRect(0, 0, 200, 9)), 0) << "nothing above the origin";
    EXPECT_EQ(darkPixels(image, QRect(0, 0, 19, 60)), 0) << "nothing left of the origin";
}

}  // namespace
}  // namespace ovelin::ui
