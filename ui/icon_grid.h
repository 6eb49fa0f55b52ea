#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/drawing/method_callback.h"
#include "ui/tile_painter.h"

class QListWidget;
class QPainter;
class QPoint;
class QWidget;

namespace ovelin::ui {

// Turns a list box into a vertical list of 60-pixel tiles with a picture button each.
class IconGrid : public QObject {
    Q_OBJECT
  public:
    explicit IconGrid(QObject* parent = nullptr);
    ~IconGrid() override;

    // Once: `listBox` becomes the grid; `host` is the window that owns it (it receives the
    // list box's tile draw requests; the list box itself when null).
    void Bind(QWidget* host, QListWidget* listBox);
    void SetButtonHandler(std::function<void(int)> handler);
    void SetLinkHandler(std::function<void(int)> handler);
    void ClearTiles();
    // Appends a tile; its list index, or -1 before Bind.
    int AddTile(const std::string& icon, const std::string& title, const std::string& detail, int kind);
    // Gives tile `index` a new picture and repaints that tile only; false for no such tile.
    bool SetTileIcon(int index, const std::string& icon);
    // Marks tile `index` "已下载" (or not) and repaints it when that changed; false for no such tile.
    bool SetTileDownloaded(int index, bool downloaded);
    // Gives tile `index` its queue state (see TileItem::queueState) and repaints that tile only
    // when it changed; false for no such tile.
    bool SetTileQueueState(int index, const std::string& state);
    // A copy of tile `index` (0 <= index < tileCount()); a default tile for any other index.
    TileItem GetTile(int index) const;
    // Tile `index`'s title (without copying its picture); empty for no such tile.
    std::string tileTitle(int index) const;
    // The first tile titled `title`, or -1.
    int findTile(const std::string& title) const;
    int tileCount() const;

    // What a click on tile `index`'s button does (the button handler), when the tile has a
    // button that reacts; false otherwise. Enter or Space on the current tile and the button's
    // accessible action come here.
    bool ClickButton(int index);
    // The caption of tile `index`'s button ("下载软件"), empty for a tile without one.
    std::string buttonCaption(int index) const;
    bool buttonReacts(int index) const;
    // Tile `index` and its button in the list box's viewport coordinates; empty for no such tile
    // (or no button).
    QRect tileRect(int index) const;
    QRect buttonRect(int index) const;
    // Counts the fills: tiles of an older count are gone.
    unsigned long generation() const;
    QListWidget* listBox() const;
    // The grid bound to `listBox`, or null.
    static IconGrid* ofListBox(const QObject* listBox);

    // Face of the tile texts ("simsun" unless the program sets another).
    void SetFontName(const std::string& face);
    // The hot tile and the tile whose button or link is held down; -1 for none.
    int hoverIndex() const;
    int pressedIndex() const;

    // The grid's window procedures, in the order MakeMethodCallback addresses them.
    static std::span<const Operation<IconGrid>> operationTable();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class TileDelegate;
    struct State;

    // Draw requests of the list box reach the host's procedure; the list box's own procedure
    // follows the pointer and clears the strip below the last tile.
    CallbackWord HostWindowProc(std::span<const CallbackWord> args);
    CallbackWord ListBoxProc(std::span<const CallbackWord> args);

    void PaintTile(QWidget* window, int index, int frame);
    void TrackHover(int x, int y, int index);
    void OnPress(int x, int y, int index);
    void OnRelease(int x, int y, int index);
    bool HitButton(int x, int y, int index) const;
    bool HitLink(int x, int y, int index) const;
    bool hitInTile(int x, int y, int index, bool link) const;

    int anchorIndex() const;
    int tileAt(const QPoint& point) const;
    QRect itemRect(int index) const;
    void eraseBelowLastTile(QWidget* viewport);
    void drawItem(QPainter* painter, const QRect& rect, int index, bool selected);

    State* m_state;
};

}  // namespace ovelin::ui
