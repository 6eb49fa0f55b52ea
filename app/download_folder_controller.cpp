/*
 * Serves the menu's folder actions. Choosing a folder goes straight to the chooser. Opening one
 * reads the current download folder, refuses an empty one with a warning, creates its directory
 * tree, then hands it to the folder opener. Every failure is told through the message box, which
 * is parented to the window.
 */
#include "app/download_folder_controller.h"

#include "app/message_box.h"
#include "storage/path_utils.h"

namespace ovelin::app {

DownloadFolderController::DownloadFolderController(storage::FolderChooser& chooser,
                                                   const storage::DownloadFolder& folder,
                                                   platform::FileSystem& fs, FolderOpener openFolder,
                                                   const QString& opener, MessageBox& messages,
                                                   QWidget* window)
    : QObject(window),
      m_chooser(chooser),
      m_folder(folder),
      m_fs(fs),
      m_messages(messages),
      m_window(window),
      m_launcher(
          [this](const std::string& shown, const std::string& cause) {
              // The launcher's report for a failure it finds after starting the opener; it gives
              // the folder as shown and the cause.
              m_messages.inform(m_window, "无法打开下载目录：" + shown + "\n原因: " + cause,
                                download::MessageIcon::Error, false, {});
          },
          opener, this),
      m_openFolder(openFolder ? std::move(openFolder) : [this](const std::string& shown) {
          // A failure found once the opener has ended is told by the opener itself.
          m_launcher.openWithDefaultApplication(shown);
          // The default opener returns true at once, so `openDownloadFolder` shows its own failure
          // message only for a supplied opener that returns false.
          return true;
      }) {}

void DownloadFolderController::chooseDownloadFolder() {
    m_chooser.ChooseDownloadDir();
}

void DownloadFolderController::openDownloadFolder() {
    std::string folder = m_folder.get();
    // An empty folder means none is known yet, so nothing is created or opened.
    if (folder.empty()) {
        m_messages.inform(m_window, "下载目录尚未确定，请在目录加载完成后再试。",
                          download::MessageIcon::Warning, false, {});
        return;
    }
    const std::string shown = folder;
    // The folder is created before it is opened, so a folder that is not there yet can still be
    // shown; failing to create it stops here.
    if (!storage::CreateDirectoryTree(folder, m_fs)) {
        m_messages.inform(m_window, "无法创建下载目录：" + shown + "\n请用“设置下载目录”选择另一个目录。",
                          download::MessageIcon::Error, false, {});
        return;
    }
    if (!m_openFolder(shown)) {
        m_messages.inform(m_window, "无法打开下载目录：" + shown, download::MessageIcon::Error, false, {});
    }
}

}  // namespace ovelin::app
