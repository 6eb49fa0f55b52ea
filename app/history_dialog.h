#pragma once

#include <QDialog>
#include <string>

#include "app/unfinished_page.h"
#include "download/download_history.h"
#include "platform/file_system.h"

class QPushButton;
class QTabWidget;
class QTableView;

namespace ovelin::app {

class MessageBox;
class HistoryModel;

// "下载记录": every ended download, newest first, with its time, entry, outcome, cause and file.
// The file of a finished download can be opened or deleted while it is still the file that
// download made; a failed or cancelled download offers to delete the partial it left (NAME.part
// with its control file), never NAME, which may be the complete file of another download. Any
// record's folder can be shown and its entry downloaded again.
class HistoryDialog : public QDialog {
    Q_OBJECT
  public:
    // With `unfinished`, a second page "未完成" lists the unfinished downloads (see UnfinishedPage).
    HistoryDialog(download::DownloadHistory& history, platform::FileSystem& fs, MessageBox& messages,
                  QWidget* parent = nullptr, download::UnfinishedJobs* unfinished = nullptr,
                  UnfinishedPage::Setup unfinishedSetup = {});
    ~HistoryDialog() override;

    QTableView* table() const { return m_table; }
    // The page "未完成", null without unfinished downloads to list; showUnfinished() shows it.
    UnfinishedPage* unfinishedPage() const { return m_unfinished; }
    QTabWidget* pages() const { return m_pages; }
    void showUnfinished();
    // The record shown in row `row` (newest first).
    const download::HistoryRecord* recordAt(int row) const;
    int rowCount() const;

    // The buttons' actions on the current row.
    void openCurrent();
    void openCurrentFolder();
    void downloadCurrentAgain();
    // A finished download's file, still as it was made: asks first, then removes the file and its
    // record.
    void deleteCurrentFile();
    // A failed or cancelled download's partial: asks first, then removes the partial and its
    // control file; the record stays.
    void deleteCurrentPartial();

  signals:
    // With the desktop's default application, and in the file manager.
    void openFileRequested(const std::string& path);
    void openFolderRequested(const std::string& folder);
    void downloadAgainRequested(const std::string& entry);
    // The partial that a failed or cancelled download of `target` left is deleted.
    void partialDeleted(const std::string& target);

  private:
    const download::HistoryRecord* current() const;
    void updateButtons();
    // The finished record's file is still the file its download made; otherwise the user is told
    // why not.
    bool fileStillDownloaded(const download::HistoryRecord& record);

    download::DownloadHistory& m_history;
    platform::FileSystem& m_fs;
    MessageBox& m_messages;
    HistoryModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deletePartial = nullptr;
    QTabWidget* m_pages = nullptr;
    UnfinishedPage* m_unfinished = nullptr;
};

}  // namespace ovelin::app
