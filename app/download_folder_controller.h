#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/desktop_integration.h"
#include "platform/file_system.h"
#include "runtime/process_launcher.h"
#include "storage/download_folder.h"
#include "storage/folder_chooser.h"

namespace ovelin::app {

class MessageBox;

// The menu's "设置下载目录" and "打开下载目录", with what they tell the user.
class DownloadFolderController : public QObject {
    Q_OBJECT
  public:
    // `openFolder` empty: the desktop's file manager, through `opener`.
    DownloadFolderController(storage::FolderChooser& chooser, const storage::DownloadFolder& folder,
                             platform::FileSystem& fs, FolderOpener openFolder, const QString& opener,
                             MessageBox& messages, QWidget* window);

    // "设置下载目录": the folder-choice rules with their dialogs.
    void chooseDownloadFolder();
    // "打开下载目录": the current download folder, created first, in the file manager.
    void openDownloadFolder();

  private:
    storage::FolderChooser& m_chooser;
    const storage::DownloadFolder& m_folder;
    platform::FileSystem& m_fs;
    MessageBox& m_messages;
    QPointer<QWidget> m_window;
    runtime::ProcessLauncher m_launcher;
    FolderOpener m_openFolder;
};

}  // namespace ovelin::app
