#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QWidget;

namespace ovelin::ui {

// One tile of the icon grid.
struct TileItem {
    std::string icon;    // encoded picture
    std::string title;   // drawn bold; the entry's section name
    std::string detail;  // lines separated by "\r\n"
    int kind = 4;        // 4 downloadable (button), 3 information (no button), others see the grid
    int buttonState = 1;  // 1 normal, 2 hot, 3 pressed
    int linkState = 1;
    QRect buttonRect;  // in tile coordinates, set when the tile is painted
};

// Turns a list box into a vertical list of 60-pixel tiles with a picture button each.
class IconGrid : public QObject {
    Q_OBJECT
public:
    explicit IconGrid(QObject* parent = nullptr);
    ~IconGrid() override;

    // Once: `listBox` becomes the grid; `host` is the window that owns it.
    void Bind(QWidget* host, QListWidget* listBox);
    void SetButtonHandler(std::function<void(int)> handler);
    void SetLinkHandler(std::function<void(int)> handler);
    void ClearTiles();
    // Appends a tile; its list index, or -1 before Bind.
    int AddTile(const std::string& icon, const std::string& title, const std::string& detail, int kind);
    // A copy of tile `index` (0 <= index < tileCount()).
    TileItem GetTile(int index) const;
    int tileCount() const;

private:
    struct State;
    State* m_state;
};

}  // namespace ovelin::ui
