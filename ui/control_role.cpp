/*
 * Holds one fixed row per ControlRole, with the role, the control's layout name and two texts,
 * either of which may be empty. A compile-time check keeps the rows in enumeration order, so
 * Control finds a role by index. RoleOfLayoutName goes the other way by scanning the rows.
 * ControlTable exposes the whole table as a read-only span.
 */
#include "ui/control_role.h"

#include <array>

namespace ovelin::ui {

namespace {

using R = ControlRole;

// A row's position must equal its role's value, and its layout name is what RoleOfLayoutName
// matches against. Rows whose two texts are both empty still need a place here to keep that order.
constexpr std::array kTable = {
    ControlInfo{R::Banner, "透明标签55", "", ""},
    ControlInfo{R::MenuButton, "图形按钮9", "菜单", "打开菜单：切换下载模式、设置或打开下载目录、关于程序"},
    ControlInfo{R::MinimiseButton, "图形按钮12", "最小化", "把窗口最小化到任务栏"},
    ControlInfo{R::CloseButton, "图形按钮14", "关闭", "关闭窗口；下载进行时先询问"},
    ControlInfo{R::FrameLeft, "左边框", "", ""},
    ControlInfo{R::FrameRight, "左边框1", "", ""},
    ControlInfo{R::FrameTop, "左边框2", "", ""},
    ControlInfo{R::FrameBottom, "左边框3", "", ""},
    ControlInfo{R::Menu, "菜单", "菜单", ""},
    ControlInfo{R::CategoryTree, "树型框1", "软件分类", "选择一个分类，右边列出它的软件"},
    ControlInfo{R::RunAfterBox, "选择框2", "", ""},
    ControlInfo{R::TabControl, "选择夹1", "", ""},
    ControlInfo{R::TileList, "选择列表框1", "软件列表", "回车或空格下载当前软件"},
    ControlInfo{R::CheckList, "超级列表框1", "软件列表",
                "空格勾选当前软件，Ctrl+A 全部勾选，Ctrl+1/2/3 按名称/日期/大小排序"},
    ControlInfo{R::SelectAllBox, "选择框1", "", ""},
    ControlInfo{R::DownloadSelectedButton, "图形按钮1", "下载选中软件", "依次下载勾选的软件"},
    ControlInfo{R::StatusPanel, "图片框1", "", ""},
    ControlInfo{R::StatusPicture, "图片框2", "", ""},
    ControlInfo{R::StatusText, "透明标签6", "", ""},
    ControlInfo{R::RetryButton, "图形按钮27", "重新获取", "重新加载云端软件列表"},
    ControlInfo{R::PhaseCaption, "透明标签3", "", ""},
    ControlInfo{R::EntryName, "透明标签4", "", ""},
    ControlInfo{R::SpeedCaption, "透明标签36", "", ""},
    ControlInfo{R::SpeedValue, "透明标签35", "", ""},
    ControlInfo{R::AmountCaption, "透明标签32", "", ""},
    ControlInfo{R::AmountValue, "透明标签30", "", ""},
    ControlInfo{R::TotalCaption, "透明标签31", "", ""},
    ControlInfo{R::TotalValue, "透明标签29", "", ""},
    ControlInfo{R::FolderCaption, "透明标签37", "", ""},
    ControlInfo{R::FolderValue, "透明标签33", "", ""},
    ControlInfo{R::PercentCaption, "透明标签20", "", ""},
    ControlInfo{R::PercentValue, "透明标签21", "", ""},
    ControlInfo{R::ProgressTrack, "图片框9", "下载进度", ""},
    ControlInfo{R::ProgressFill, "标签34", "", ""},
    ControlInfo{R::TimerHolder, "图片框11", "", ""},
    ControlInfo{R::ProgressTimer, "时钟1", "", ""},
    ControlInfo{R::OutputBox, "编辑框1", "", ""},
    ControlInfo{R::CancelButton, "图形按钮30", "取消下载", "停止下载，已下载的部分留待下次继续"},
    ControlInfo{R::TimeLeftValue, "timeLeftLabel", "剩余时间", ""},
    ControlInfo{R::PauseButton, "pauseButton", "", "暂停当前下载，已下载的部分保留；继续时接着下载"},
    ControlInfo{R::BackToListButton, "backToListButton", "", "回到软件列表继续浏览，下载在后台进行"},
    ControlInfo{R::QueuePosition, "queuePositionLabel", "队列位置", ""},
    ControlInfo{R::WaitingList, "waitingList", "等待下载",
                "Delete 键把选中的软件移出队列，Ctrl+上/下 移动选中的软件"},
    ControlInfo{R::RemoveWaitingButton, "removeWaitingButton", "", "把选中的等待软件移出队列"},
    ControlInfo{R::ResumeWaitingButton, "resumeWaitingButton", "继续选中的下载",
                "选中的已暂停下载回到队列，在当前下载之后进行"},
    ControlInfo{R::RemoveAllWaitingButton, "removeAllWaitingButton", "", "把所有等待和已暂停的软件移出队列"},
    ControlInfo{R::MoveUpButton, "moveUpButton", "", "把选中的等待软件提前"},
    ControlInfo{R::MoveDownButton, "moveDownButton", "", "把选中的等待软件推后"},
    ControlInfo{R::PauseAllButton, "pauseAllButton", "", "暂停当前下载，队列中的其他下载也不再开始"},
    ControlInfo{R::ResumeAllButton, "resumeAllButton", "", "继续所有已暂停的下载"},
    ControlInfo{R::NoticeBar, "noticeBar", "通知", "点击或按 Esc 关闭"},
    ControlInfo{R::NoticeText, "noticeText", "", ""},
    ControlInfo{R::SearchBox, "searchBox", "搜索软件",
                "列出所有分类中名称或描述含有这些字词的软件，Esc 清除"},
};

// Each row must sit at the index equal to its role, and the row count must reach exactly the last
// role.
constexpr bool inRoleOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].role) != i) return false;
    }
    // The count is measured up to SearchBox, so the table must end with that role.
    return kTable.size() == static_cast<std::size_t>(R::SearchBox) + 1;
}
// A row that is missing, duplicated or out of place fails the build, rather than making Control
// return another control's row.
static_assert(inRoleOrder(), "one row per role, in the order of the enumeration");

}  // namespace

std::span<const ControlInfo> ControlTable() {
    // The span views a constexpr array with static storage, so it stays usable for the life of the
    // program.
    return kTable;
}

const ControlInfo& Control(ControlRole role) {
    // The direct index depends on the order checked above. Each enumerator up to SearchBox has
    // exactly one row.
    return kTable[static_cast<std::size_t>(role)];
}

std::string_view LayoutName(ControlRole role) {
    // The view points into a string literal in the table, so it never dangles.
    return Control(role).layoutName;
}

std::optional<ControlRole> RoleOfLayoutName(std::string_view layoutName) {
    for (const ControlInfo& info : kTable) {
        // The comparison is exact and the first match wins. For example, "pauseButton" gives
        // PauseButton, while "PauseButton" gives nullopt.
        if (info.layoutName == layoutName) return info.role;
    }
    return std::nullopt;
}

}  // namespace ovelin::ui
