#pragma once

#include <string_view>

#include "platform/volumes.h"
#include "storage/download_folder.h"
#include "storage/download_location.h"
#include "storage/folder_chooser_ui.h"
#include "storage/settings_table.h"

namespace ovelin::storage {

// The menu item "设置下载目录": the user picks any folder; a folder on a removable drive needs a
// confirmation (slow USB sticks make downloads crawl or hang); a folder whose drive root cannot
// be written is refused. An accepted folder is used at once and stored as the download folder
// setting ("VekPath"), exactly as chosen (not qualified, no "OSDownload" added, a root keeping
// its separator).
class FolderChooser {
  public:
    static constexpr std::string_view kDialogTitle = "请选择保存目录:";
    static constexpr std::string_view kMessageTitle = "提示";
    static constexpr std::string_view kRemovableQuestion =
        "您选择将镜像保存到U盘,是否确认选择？\r\n注意:部分低速劣质U盘可能导致下载缓慢/程序卡死无响应,"
        "不建议下载保存至U盘！";
    static constexpr std::string_view kNotWritable = "无法写入数据,请重新选择！";

    FolderChooser(const platform::Volumes& volumes, const DownloadLocation& location, SettingsTable& settings,
                  DownloadFolder& folder, FolderChooserUi& ui);

    void ChooseDownloadDir();

  private:
    const platform::Volumes& m_volumes;
    const DownloadLocation& m_location;
    SettingsTable& m_settings;
    DownloadFolder& m_folder;
    FolderChooserUi& m_ui;
};

}  // namespace ovelin::storage
