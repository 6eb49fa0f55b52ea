#pragma once

#include <QDialog>
#include <string>

#include "download/download_history.h"
#include "platform/file_system.h"

class QPushButton;
class QTableView;

namespace ovelin::app {

class MessageBox;
class HistoryModel;

// "下载记录": every ended download, newest first, with its time, entry, outcome, cause and file;
// the chosen record's file can be opened, shown in its folder, downloaded again or deleted.
class HistoryDialog : public QDialog {
    Q_OBJECT
  public:
    HistoryDialog(download::DownloadHistory& history, platform::FileSystem& fs, MessageBox& messages,
                  QWidget* parent = nullptr);
    ~HistoryDialog() override;

    QTableView* table() const { return m_table; }
    // The record shown in row `row` (newest first).
    const download::HistoryRecord* recordAt(int row) const;
    int rowCount() const;

    // The buttons' actions on the current row.
    void openCurrent();
    void openCurrentFolder();
    void downloadCurrentAgain();
    // Asks first; then removes the file and its record.
    void deleteCurrentFile();

  signals:
    // With the desktop's default application, and in the file manager.
    void openFileRequested(const std::string& path);
    void openFolderRequested(const std::string& folder);
    void downloadAgainRequested(const std::string& entry);

  private:
    const download::HistoryRecord* current() const;
    void updateButtons();

    download::DownloadHistory& m_history;
    platform::FileSystem& m_fs;
    MessageBox& m_messages;
    HistoryModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_delete = nullptr;
};

}  // namespace ovelin::app
