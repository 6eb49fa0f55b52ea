/*
 * Paints one list tile into an off-screen bitmap and answers where its button and link sit.
 * compose fills white, draws the frame for the tile's state, the icon with an optional queue or
 * downloaded badge, the title and detail cut short before the link or button, the link text, the
 * button picture and a focus ring. It writes the button rectangle back into the item, matching
 * tile::ButtonRect. Icons are decoded once per tile and pixel ratio, button pictures once per
 * painter.
 */
#include "ui/tile_painter.h"

#include <algorithm>
#include <utility>

#include "assets/embedded_assets.h"
#include "ui/drawing/brush_object.h"
#include "ui/drawing/colors.h"
#include "ui/drawing/font_object.h"
#include "ui/drawing/graphics_object.h"
#include "ui/drawing/pen_object.h"

namespace ovelin::ui {

namespace {

constexpr int kIconX = 10;
constexpr int kIconY = 7;
constexpr int kIconSize = 48;
// The button's left edge sits 120 pixels inside the viewport's right edge; with its width of 100
// that leaves a 20-pixel margin on the right.
constexpr int kButtonRightGap = 120;
constexpr int kButtonTop = 15;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
constexpr int kLinkTextOffsetX = 75;
constexpr int kTextX = 70;   // left edge of the name and detail lines
constexpr int kTextGap = 8;  // kept free between the text and the link or button
constexpr int kLinkTextOffsetY = 10;
// The link's hit area starts 66 pixels left of the button and is 50 wide, so it ends 16 pixels
// before the button; the link text itself is drawn from 75 pixels left.
constexpr int kLinkHitOffsetX = 66;
constexpr int kLinkHitWidth = 50;
constexpr const char* kLinkText = "下载到本地";

constexpr std::int32_t kWhite = Rgb(255, 255, 255);
constexpr std::int32_t kGrey = Rgb(192, 192, 192);
constexpr std::int32_t kTextColor = Rgb(56, 56, 56);
// The "已下载" mark: white on a green that keeps 4.5:1 against it.
constexpr std::int32_t kDownloadedColor = Rgb(30, 120, 50);
constexpr int kBadgeHeight = 14;
constexpr const char* kDownloadedText = "已下载";
// A queue state's mark: white on a blue (waiting, running, paused) or a red (failed), both 4.5:1.
constexpr std::int32_t kQueueColor = Rgb(20, 90, 170);
constexpr std::int32_t kFailedColor = Rgb(180, 30, 30);
constexpr int kQueueBadgeX = 4;  // wider than the icon: "下载中 42 %" fits
constexpr int kQueueBadgeWidth = 62;

// The enum values are indices into the three tables below, so their order has to match each
// table's entries.
enum ButtonPicture { kInstall, kInstallHot, kDownload, kDownloadHot, kUnsupported, kPictureCount };
constexpr std::array<const char*, kPictureCount> kPictureNames = {
    "tile_install.png", "tile_install_hot.png", "tile_download.png", "tile_download_hot.png",
    "tile_unsupported.png"};
// The same pictures drawn at twice the size, for scaled screens.
constexpr std::array<const char*, kPictureCount> kPictureNames2x = {
    "tile_install@2x.png", "tile_install_hot@2x.png", "tile_download@2x.png", "tile_download_hot@2x.png",
    "tile_unsupported@2x.png"};
constexpr std::array<const char*, kPictureCount> kCaptions = {"安装此系统", "安装此系统", "下载软件",
                                                              "下载软件", "不支持本机"};

// The button picture of a tile, or -1 for none.
int buttonPicture(int kind, int buttonState) {
    // buttonState 2 or 3 picks the hot picture; any other value picks the plain one.
    const bool hot = buttonState == 2 || buttonState == 3;
    // Kinds 1 and 5 get the install picture, 4 the download picture, 3 no button, and every other
    // kind the unsupported picture.
    switch (kind) {
        case 1:
        case 5:
            return hot ? kInstallHot : kInstall;
        case 4:
            return hot ? kDownloadHot : kDownload;
        case 3:
            return -1;
        default:
            return kUnsupported;
    }
}

bool drawsLink(int kind) {
    return kind != 3 && kind != 4 && kind != 5 && kind != 6;
}

// Normal tiles get only a grey bottom line; selected and hot tiles get a grey border and a white
// fill, the hot one with an extra white inner outline. Any other frame value leaves the plain
// white background.
void drawFrame(GraphicsObject& g, tile::Frame frame, float fw, float fh) {
    PenObject pen;
    pen.Create(ToArgb(kGrey, 255), 1);
    BrushObject gradient;
    if (frame == tile::kFrameNormal) {
        g.DrawLine(pen, 0, fh - 1, fw, fh - 1);
    } else if (frame == tile::kFrameSelected) {
        g.DrawRectangle(pen, 0, 0, fw - 1, fh - 1);
        gradient.CreateLinearGradient(0, 0, 0, fh - 1, ToArgb(kWhite, 255), ToArgb(kWhite, 255));
        g.FillRectangle(gradient, 0, 0, fw - 4, fh - 4);
    } else if (frame == tile::kFrameHot) {
        g.DrawRectangle(pen, 0, 0, fw - 1, fh - 1);
        pen.SetColor(ToArgb(kWhite, 255));
        g.DrawRectangle(pen, 1, 0, fw - 3, fh - 3);
        gradient.CreateLinearGradient(0, 0, 0, fh - 2, ToArgb(kWhite, 255), ToArgb(kWhite, 255));
        g.FillRectangle(gradient, 2, 2, fw - 4, fh - 4);
    }
}

// Decoded (the largest size of an icon file) and scaled down once per tile and pixel ratio.
void prepareIcon(const TileItem& item, TileIcon& icon, qreal ratio) {
    // The cached image is reused only while the ratio matches; moving to another screen scale
    // decodes the bytes again.
    if (icon.decoded && icon.ratio == ratio) return;
    ImageObject decoded;
    decoded.LoadFromBytes(item.icon);
    icon.image.Release();
    // Undecodable icon bytes leave the icon empty, yet decoded is still set, so the same bytes are
    // not tried again at this ratio.
    if (!decoded.isEmpty()) {
        // Example: at ratio 1.5 the icon is scaled to 72 pixels square and tagged 1.5, so it still
        // covers 48 logical pixels.
        const int side = qRound(kIconSize * ratio);
        QImage scaled = decoded.image().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        icon.image.Store(std::move(scaled));
    }
    icon.decoded = true;
    icon.ratio = ratio;
}

}  // namespace

namespace tile {

QRect ButtonRect(int viewportWidth) {
    return {viewportWidth - kButtonRightGap, kButtonTop, kButtonWidth, kButtonHeight};
}

// Example: a button at x=680 gives a hit area from 614 to 664, with the button's top and height.
QRect LinkHitRect(const QRect& button) {
    return {button.x() - kLinkHitOffsetX, button.y(), kLinkHitWidth, button.height()};
}

std::string ButtonCaption(int kind) {
    const int picture = buttonPicture(kind, 1);
    return picture < 0 ? std::string() : std::string(kCaptions[static_cast<std::size_t>(picture)]);
}

bool HasButton(int kind) {
    return buttonPicture(kind, 1) >= 0;
}

bool ButtonReacts(int kind) {
    // Kinds 2, 3 and 6 ignore clicks; kinds 2 and 6 still show the unsupported picture.
    return kind != 2 && kind != 3 && kind != 6;
}

bool LinkReacts(int kind) {
    return kind != 3 && kind != 4;
}

}  // namespace tile

void TilePainter::decodePictures() {
    // The flag limits decoding to the first tile this painter draws with a button.
    if (m_picturesDecoded) return;
    for (std::size_t i = 0; i < kPictureNames.size(); ++i) {
        m_pictures[i].LoadFromBytes(assets::assetBytes(kPictureNames[i]));
        m_pictures2x[i].LoadFromBytes(assets::assetBytes(kPictureNames2x[i]));
    }
    m_picturesDecoded = true;
}

ImageObject TilePainter::compose(TileItem& item, TileIcon& icon, QSize size, int viewportWidth, qreal ratio,
                                 tile::Frame frame, bool focused) {
    const int w = size.width();
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(size.height());
    ImageObject bitmap;
    bitmap.CreateBitmap(w, size.height(), ratio);
    {  // the surface ends before the bitmap is handed on
        GraphicsObject g;
        g.FromImage(bitmap);
        g.SetSmoothingMode(SmoothingMode::None);
        g.SetTextRenderingHint(TextRenderingHint::AntiAliasGridFit);

        BrushObject white;
        white.CreateSolid(ToArgb(kWhite, 255));
        g.FillRectangle(white, 0, 0, fw, fh);
        drawFrame(g, frame, fw, fh);

        prepareIcon(item, icon, ratio);
        g.DrawImage(icon.image, kIconX, kIconY);
        // A queue state takes precedence over the downloaded mark, so at most one badge is drawn.
        if (!item.queueState.empty()) {
            BrushObject badge;
            // Only the exact text "失败" turns the badge red; any other non-empty state, such as a
            // progress text, is blue.
            const bool failed = item.queueState == "失败";
            badge.CreateSolid(ToArgb(failed ? kFailedColor : kQueueColor, 240));
            // The queue badge runs from x=4 to 66, overhanging the 48-pixel icon at 10 to 58 on
            // both sides, and covers the icon's bottom 14 pixels, y 41 to 55.
            g.FillRectangle(badge, kQueueBadgeX, kIconY + kIconSize - kBadgeHeight, kQueueBadgeWidth,
                            kBadgeHeight);
            BrushObject badgeText;
            badgeText.CreateSolid(ToArgb(kWhite, 255));
            FontObject badgeFont;
            badgeFont.Create(m_fontName, 11, FontStyleRegular, FontUnit::Pixel);
            g.DrawString(item.queueState, kQueueBadgeX + 3, kIconY + kIconSize - kBadgeHeight, badgeFont,
                         badgeText, kQueueBadgeWidth - 3);
        } else if (item.downloaded) {
            // "已下载": a small green strip over the foot of the icon.
            BrushObject badge;
            badge.CreateSolid(ToArgb(kDownloadedColor, 235));
            g.FillRectangle(badge, kIconX, kIconY + kIconSize - kBadgeHeight, kIconSize, kBadgeHeight);
            BrushObject badgeText;
            badgeText.CreateSolid(ToArgb(kWhite, 255));
            FontObject badgeFont;
            badgeFont.Create(m_fontName, 11, FontStyleRegular, FontUnit::Pixel);
            g.DrawString(kDownloadedText, kIconX + 7, kIconY + kIconSize - kBadgeHeight, badgeFont, badgeText,
                         kIconSize);
        }

        // The item keeps the button rectangle for the viewport width it was last painted at.
        item.buttonRect = tile::ButtonRect(viewportWidth);
        const QRect button = item.buttonRect;
        const int picture = buttonPicture(item.kind, item.buttonState);

        // Long names and detail lines end in "…" before the link or the button instead of running
        // under them.
        int textRight = w;
        // Example: with a link and a button at x=680, text ends at 605; minus the 8-pixel gap and
        // the start at 70, title and detail get 527 pixels. A tile with neither link nor button
        // keeps the full width.
        if (drawsLink(item.kind)) {
            textRight = button.x() - kLinkTextOffsetX;
        } else if (picture >= 0) {
            textRight = button.x();
        }
        const float textWidth = static_cast<float>(std::max(1, textRight - kTextGap - kTextX));
        BrushObject textBrush;
        textBrush.CreateSolid(ToArgb(kTextColor, 255));
        FontObject titleFont;
        titleFont.Create(m_fontName, 14, FontStyleBold, FontUnit::Pixel);
        g.DrawString(item.title, kTextX, 5, titleFont, textBrush, textWidth);
        FontObject detailFont;
        detailFont.Create(m_fontName, 12, FontStyleRegular, FontUnit::Pixel);
        g.DrawString(item.detail, kTextX, 25, detailFont, textBrush, textWidth);

        if (drawsLink(item.kind)) {
            FontObject linkFont;
            linkFont.Create(m_fontName, 12, FontStyleUnderline, FontUnit::Pixel);
            g.DrawString(kLinkText, static_cast<float>(button.x() - kLinkTextOffsetX),
                         static_cast<float>(button.y() + kLinkTextOffsetY), linkFont, textBrush);
        }
        if (picture >= 0) {
            decodePictures();
            // The @2x set is chosen on scaled screens only when its first picture decoded; that
            // one picture stands for the whole set.
            const auto& pictures = ratio > 1.0 && !m_pictures2x[0].isEmpty() ? m_pictures2x : m_pictures;
            g.DrawImageRect(pictures[static_cast<std::size_t>(picture)], static_cast<float>(button.x()),
                            static_cast<float>(button.y()), kButtonWidth, kButtonHeight);
        }
        if (focused) {
            // The keyboard's place: a ring drawn inside the tile's frame, in the grid's own style.
            PenObject ring;
            ring.Create(FocusRingColor().rgba(), 2);
            g.DrawRectangle(ring, 2, 2, fw - 5, fh - 5);
        }
    }
    return bitmap;
}

}  // namespace ovelin::ui
