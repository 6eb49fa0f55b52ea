#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ovelin::ui {

// What a control of the main window is for. The window and the accessibility code speak of
// controls by role; the layout name of each role (its objectName, for example "透明标签35") is
// written down only in the table behind these functions.
enum class ControlRole {
    // Title area and frame.
    Banner,
    MenuButton,
    MinimiseButton,
    CloseButton,
    FrameLeft,
    FrameRight,
    FrameTop,
    FrameBottom,
    Menu,
    // Left column and the tab control.
    CategoryTree,
    RunAfterBox,
    TabControl,
    // Catalogue page.
    TileList,
    CheckList,
    SelectAllBox,
    DownloadSelectedButton,
    // Status panel.
    StatusPanel,
    StatusPicture,
    StatusText,
    RetryButton,
    // Download page.
    PhaseCaption,
    EntryName,
    SpeedCaption,
    SpeedValue,
    AmountCaption,
    AmountValue,
    TotalCaption,
    TotalValue,
    FolderCaption,
    FolderValue,
    PercentCaption,
    PercentValue,
    ProgressTrack,
    ProgressFill,
    TimerHolder,
    ProgressTimer,
    OutputBox,
    CancelButton,
    // Added beside the download page's own controls: the time left, the queue, pause and the way
    // back to the catalogue while downloads run.
    TimeLeftValue,
    PauseButton,
    BackToListButton,
    QueuePosition,
    WaitingList,
    RemoveWaitingButton,
    // The queue's own controls: continue a paused job, empty or reorder the waiting list, pause
    // and continue the whole queue.
    ResumeWaitingButton,
    RemoveAllWaitingButton,
    MoveUpButton,
    MoveDownButton,
    PauseAllButton,
    ResumeAllButton,
    // The notice bar: outcomes that need no answer, and unfinished downloads at start.
    NoticeBar,
    NoticeText,
    // The search over every category, beside the tab headers.
    SearchBox,
};

struct ControlInfo {
    ControlRole role;
    std::string_view layoutName;      // the control's objectName
    std::string_view accessibleName;  // empty: the control's own text names it
    std::string_view description;     // for controls whose picture is all they show
};

// Every role, once, in declaration order.
std::span<const ControlInfo> ControlTable();
const ControlInfo& Control(ControlRole role);
std::string_view LayoutName(ControlRole role);
std::optional<ControlRole> RoleOfLayoutName(std::string_view layoutName);

}  // namespace ovelin::ui
