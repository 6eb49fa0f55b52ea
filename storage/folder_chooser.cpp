#include "storage/folder_chooser.h"

#include <string>

namespace ovelin::storage {

FolderChooser::FolderChooser(const platform::Volumes& volumes, const DownloadLocation& location,
                             SettingsTable& settings, DownloadFolder& folder, FolderChooserUi& ui)
    : m_volumes(volumes), m_location(location), m_settings(settings), m_folder(folder), m_ui(ui) {}

void FolderChooser::ChooseDownloadDir() {
    const std::string path = m_ui.BrowseForFolder(std::string(kDialogTitle));
    if (path.empty()) return;

    const std::optional<platform::Volume> volume = m_volumes.volumeOf(path);
    if (volume && volume->type == platform::DriveType::Removable) {
        if (!m_ui.AskYesNo(std::string(kRemovableQuestion), std::string(kMessageTitle),
                           FolderChooserUi::Icon::Exclamation, true)) {
            return;
        }
    }

    // Only the root of the folder's drive is probed; the Windows drive, FAT and free space play
    // no part here.
    if (m_location.ProbeDriveWritable(path)) {
        m_folder.set(path);
        m_settings.set(settings::kDownloadFolder, path);  // a failed write is not reported
    } else {
        m_ui.ShowMessage(std::string(kNotWritable), std::string(kMessageTitle), FolderChooserUi::Icon::Error,
                         true);
    }
}

}  // namespace ovelin::storage
