#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <string>

#include "ui/drawing/image_object.h"

namespace ovelin::ui {

// One tile of the icon grid.
struct TileItem {
    std::string icon;     // encoded picture
    std::string title;    // drawn bold; the entry's section name
    std::string detail;   // lines separated by "\r\n"
    int kind = 4;         // 4 downloadable (button), 3 information (no button), others see TilePainter
    int buttonState = 1;  // 1 normal, 2 hot, 3 pressed
    int linkState = 1;
    bool downloaded = false;  // the entry's file is in the download folder and verified: "已下载"
    // The entry's place in the download queue ("排队中", "下载中 42 %", "已暂停", "失败"); empty
    // when it has none. Shown instead of "已下载" while it is set.
    std::string queueState;
    QRect buttonRect;  // in tile coordinates, set when the tile is painted
};

// A tile's picture, decoded and scaled once per pixel ratio and kept until the tile goes.
struct TileIcon {
    ImageObject image;
    bool decoded = false;
    qreal ratio = 1.0;
};

// Where the parts of a tile are and what its kind shows: the grid paints with it and finds its
// button and link with it.
namespace tile {

constexpr int kHeight = 60;

// Frames a tile is painted with.
enum Frame { kFrameNormal = 0, kFrameSelected = 1, kFrameHot = 2 };

// The button's place in tile coordinates for a list of `viewportWidth` pixels.
QRect ButtonRect(int viewportWidth);
// The link's sensitive place, given the button's place.
QRect LinkHitRect(const QRect& button);
// The caption of a tile kind's button ("下载软件"), empty for a kind without one.
std::string ButtonCaption(int kind);
bool HasButton(int kind);
bool ButtonReacts(int kind);
bool LinkReacts(int kind);

}  // namespace tile

// Composes one tile (frame, picture, "已下载" mark, name and detail, link, button, focus ring)
// into a bitmap at the screen's pixel ratio. Keeps the button pictures, decoded at first use.
class TilePainter {
  public:
    // Face of the tile texts ("simsun" unless the program sets another).
    void setFontName(const std::string& face) { m_fontName = face; }

    // The tile `item` of `size` in a list `viewportWidth` wide; sets the item's buttonRect.
    ImageObject compose(TileItem& item, TileIcon& icon, QSize size, int viewportWidth, qreal ratio,
                        tile::Frame frame, bool focused);

  private:
    static constexpr std::size_t kPictureCount = 5;

    void decodePictures();

    std::string m_fontName = "simsun";
    std::array<ImageObject, kPictureCount> m_pictures;
    std::array<ImageObject, kPictureCount> m_pictures2x;  // for scaled screens
    bool m_picturesDecoded = false;
};

}  // namespace ovelin::ui
