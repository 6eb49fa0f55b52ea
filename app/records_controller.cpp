/*
 * Owns the download history and, once a work folder is known, the unfinished-jobs list. open()
 * reads both and collects their problems; showDialog() runs the modal records dialog over them and
 * passes its requests on as this object's signals. An empty history path turns this off: history()
 * returns null and the dialog is replaced by a warning.
 */
#include "app/records_controller.h"

#include <QTimer>
#include <vector>

#include "app/history_dialog.h"
#include "app/message_box.h"
#include "storage/path_utils.h"

namespace ovelin::app {

RecordsController::RecordsController(platform::FileSystem& fs, std::string historyPath, MessageBox& messages,
                                     QWidget* window)
    : QObject(window),
      m_fs(fs),
      m_history(fs, std::move(historyPath)),
      m_messages(messages),
      m_window(window) {}

RecordsController::~RecordsController() = default;

download::DownloadHistory* RecordsController::history() {
    return m_history.path().empty() ? nullptr : &m_history;
}

void RecordsController::open(const std::string& workDir) {
    // The problems of both files are merged: one unreadable file is enough to warn, and every
    // kept-aside path is listed.
    std::vector<std::string> keptAside;
    bool unreadable = false;
    if (!m_history.path().empty()) {
        const download::StateFileProblem problem = m_history.open();
        unreadable = unreadable || problem.unreadable;
        if (!problem.keptAside.empty()) keptAside.push_back(problem.keptAside);
    }
    if (!workDir.empty()) {
        // Each call creates a new list stored in the work folder's "unfinished.json".
        m_unfinished = std::make_unique<download::UnfinishedJobs>(
            m_fs, storage::JoinPath(m_fs, workDir, "unfinished.json"));
        const download::StateFileProblem problem = m_unfinished->open();
        unreadable = unreadable || problem.unreadable;
        if (!problem.keptAside.empty()) keptAside.push_back(problem.keptAside);
    }
    // A file kept aside without being reported unreadable shows no message.
    if (!unreadable) return;
    std::string text = "下载记录无法完整读取,已开始新的记录。";
    for (const std::string& aside : keptAside) text += "\n原文件已另存为 " + aside;
    // Told once the window is on the screen: a box over a window not yet shown has nothing to
    // sit on and would hold up the start.
    QTimer::singleShot(0, this, [this, text] {
        m_messages.inform(m_window, text, download::MessageIcon::Warning, false, {});
    });
}

void RecordsController::showRecords() {
    showDialog(false);
}

void RecordsController::showUnfinished() {
    showDialog(true);
}

void RecordsController::showDialog(bool unfinishedFirst) {
    if (m_history.path().empty()) {
        m_messages.inform(m_window, "没有可用的数据目录，下载记录无法保存。", download::MessageIcon::Warning,
                          false, {});
        return;
    }
    // The dialog lives on the stack and exec() blocks, so the lambda below may capture it by
    // reference; its connections end with it.
    HistoryDialog dialog(m_history, m_fs, m_messages, m_window, m_unfinished.get(), m_unfinishedSetup);
    connect(&dialog, &HistoryDialog::openFileRequested, this, &RecordsController::openRequested);
    connect(&dialog, &HistoryDialog::openFolderRequested, this, &RecordsController::openRequested);
    connect(&dialog, &HistoryDialog::downloadAgainRequested, this,
            &RecordsController::downloadAgainRequested);
    // The partial of a download that is given up is no longer offered to continue.
    connect(&dialog, &HistoryDialog::partialDeleted, this, [this, &dialog](const std::string& target) {
        // The unfinished page is reloaded only when the dialog has one.
        if (m_unfinished) m_unfinished->remove(target);
        if (dialog.unfinishedPage() != nullptr) dialog.unfinishedPage()->reload();
    });
    if (unfinishedFirst) dialog.showUnfinished();
    dialog.exec();
    // Sent after exec() returns, whichever way the dialog was closed.
    emit recordsClosed();
}

}  // namespace ovelin::app
