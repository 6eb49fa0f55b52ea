#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovelin::catalogue {

// What the status panel shows over the entry views.
// NoMatch: a search found nothing; it shows its text without the failure picture.
enum class PanelState { Loading, Maintenance, Withdrawn, Failed, Empty, NoMatch, Hidden };
// The panel's texts, shared by the window and the command line.
inline constexpr std::string_view kLoadingText = "正在获取云端列表,请稍候....";
inline constexpr std::string_view kMaintenanceText = "服务器正在维护中";
inline constexpr std::string_view kWithdrawnText = "当前内容已下架,内容正在来的路上";
inline constexpr std::string_view kFailedText = "获取系统列表失败,请检查网络或关闭安全软件、防火墙";
inline constexpr std::string_view kEmptyText = "当前列表没有内容";
// A search that found nothing; said where the panel speaks, without its failure picture.
inline constexpr std::string_view kNoMatchText = "没有找到匹配的软件";

// The text shown in a state; empty for Hidden.
constexpr std::string_view panelText(PanelState state) {
    switch (state) {
        case PanelState::Loading:
            return kLoadingText;
        case PanelState::Maintenance:
            return kMaintenanceText;
        case PanelState::Withdrawn:
            return kWithdrawnText;
        case PanelState::Failed:
            return kFailedText;
        case PanelState::Empty:
            return kEmptyText;
        case PanelState::NoMatch:
            return kNoMatchText;
        case PanelState::Hidden:
            break;
    }
    return {};
}

// Full covers the tree and the views; Right covers the views only.
enum class PanelGeometry { Full, Right };

// One tile of the normal view mode.
struct EntryTile {
    std::string icon;    // picture bytes (any format the drawing layer decodes)
    std::string title;   // the entry's section name
    std::string detail;  // lines separated by "\r\n"
    int kind = 4;        // 4 downloadable, 3 information
};

// One row of the multi-task check list.
struct EntryRow {
    std::string iconFile;  // the entry's icon cache file; may hold no Windows icon
    std::string name;
    std::string time;
    std::string size;
    std::string describe;
};

// The window side of a catalogue load. The loader calls it from its own thread; an
// implementation carries every call out on the window thread before it returns.
class CatalogueView {
  public:
    virtual ~CatalogueView() = default;

    virtual void setPanelGeometry(PanelGeometry geometry) = 0;
    // Hidden hides the panel; every other state shows it with its picture and text, and
    // Failed also makes the retry button visible.
    virtual void setPanelState(PanelState state) = 0;
    // State Failed with a second line under its text naming the cause ("原因: ..."). A view
    // without room for it shows the plain Failed state.
    virtual void setPanelFailure(const std::string& cause) {
        (void)cause;
        setPanelState(PanelState::Failed);
    }
    virtual void showCataloguePage() = 0;
    virtual void setCategories(const std::vector<std::string>& names) = 0;  // selects the first
    // Replaces the entries of the view of `mode` (1 tiles, 2 check list) in one step.
    virtual void showTiles(const std::vector<EntryTile>& tiles) = 0;
    virtual void showRows(const std::vector<EntryRow>& rows) = 0;
    // While a search shows its matches, how many each category of the tree holds, in the tree's
    // order; empty when a category is shown again (the tree shows its plain names).
    virtual void showSearchCounts(const std::vector<std::size_t>& counts) { (void)counts; }
    // A remote icon arrived after the tiles or rows were shown: only entry `index` of the last
    // showTiles / showRows changes. A view that shows no pictures may ignore them.
    virtual void showTileIcon(std::size_t index, const std::string& icon) {
        (void)index;
        (void)icon;
    }
    virtual void showRowIcon(std::size_t index, const std::string& iconFile) {
        (void)index;
        (void)iconFile;
    }
};

}  // namespace ovelin::catalogue
