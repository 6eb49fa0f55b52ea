#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/unfinished_page.h"
#include "download/download_history.h"
#include "download/unfinished_jobs.h"
#include "platform/file_system.h"

namespace ovelin::app {

class MessageBox;

// The records the program keeps of its downloads: the history in the data folder and the
// unfinished downloads in the work folder. It reads them at start, tells the user once when one
// could not be read, and shows the records dialog "下载记录".
class RecordsController : public QObject {
    Q_OBJECT
  public:
    // `historyPath` empty: there is no data folder, nothing is kept.
    RecordsController(platform::FileSystem& fs, std::string historyPath, MessageBox& messages,
                      QWidget* window);
    ~RecordsController() override;

    // Reads the history and, with a work folder, the unfinished downloads, once. A file that could
    // not be read is kept aside (never the downloaded files) and the user is told once the window
    // is on the screen, without stopping anything.
    void open(const std::string& workDir);

    // Null when there is no data folder.
    download::DownloadHistory* history();
    // Null before open() or without a work folder.
    download::UnfinishedJobs* unfinished() { return m_unfinished.get(); }

    // "下载记录": the history as it is now, and the page "未完成" once the work folder is known.
    void showRecords();
    // The same dialog with its page "未完成" shown.
    void showUnfinished();
    // What the page "未完成" asks of the queue and the catalogue.
    void setUnfinishedSetup(UnfinishedPage::Setup setup) { m_unfinishedSetup = std::move(setup); }

  signals:
    // A file or a folder to open with the desktop's application.
    void openRequested(const std::string& path);
    void downloadAgainRequested(const std::string& entry);
    // The dialog has closed; files may have been deleted.
    void recordsClosed();

  private:
    platform::FileSystem& m_fs;
    download::DownloadHistory m_history;
    std::unique_ptr<download::UnfinishedJobs> m_unfinished;
    MessageBox& m_messages;
    QPointer<QWidget> m_window;
    UnfinishedPage::Setup m_unfinishedSetup;
    void showDialog(bool unfinishedFirst);
};

}  // namespace ovelin::app
