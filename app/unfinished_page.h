#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "download/unfinished_jobs.h"
#include "platform/file_system.h"

class QLabel;
class QPushButton;
class QTableView;

namespace ovelin::app {

class MessageBox;
class UnfinishedModel;

// The page "未完成" of "下载记录": every remembered unfinished download, one row per target (two
// records of one target are one row), with its entry, folder, what is on disk, its size and what
// stands in its way ("已不在目录中", "目录不存在"). "继续" queues the job again; "放弃" deletes its
// partial, its control file and its record, after asking. Only the rows on the screen read the
// disk, so thousands of jobs open at once.
class UnfinishedPage : public QWidget {
    Q_OBJECT
  public:
    // What the page needs from the rest of the program.
    struct Setup {
        // The entries of the catalogue, read once per listing; none: every entry counts as there.
        std::function<std::unordered_set<std::string>()> catalogueEntries;
        // The entry's state in the running queue ("排队中", "下载中", ...); empty when it has none.
        std::function<QString(const std::string& entry)> queueState;
        // "继续": the job with this target is queued again.
        std::function<void(const std::string& target)> resume;
    };

    UnfinishedPage(download::UnfinishedJobs& jobs, platform::FileSystem& fs, MessageBox& messages,
                   Setup setup, QWidget* parent = nullptr);
    ~UnfinishedPage() override;

    QTableView* table() const { return m_table; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* discardButton() const { return m_discard; }
    int rowCount() const;
    // The job shown in row `row`, or null.
    const download::UnfinishedJob* jobAt(int row) const;
    // The text of row `row`, column `column` (软件名称, 目录, 已下载, 大小, 状态).
    QString cellText(int row, int column) const;
    // The list again from the remembered jobs (after a change elsewhere).
    void reload();

    void resumeCurrent();
    // Asks (否 the default), then deletes the partial, its control file and the job's record.
    void discardCurrent();

  private:
    void updateButtons();

    download::UnfinishedJobs& m_jobs;
    platform::FileSystem& m_fs;
    MessageBox& m_messages;
    Setup m_setup;
    UnfinishedModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_discard = nullptr;
};

}  // namespace ovelin::app
