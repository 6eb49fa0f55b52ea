/*
 * Shows every recorded download as a table and acts on the file of the selected record.
 * HistoryModel reads the records straight from the DownloadHistory in reverse, so row 0 is the
 * last record; the dialog keeps the same history and calls reload() after removing a record so the
 * view asks again for rows and cells. The buttons follow the current row through updateButtons,
 * and each action checks its own conditions again because the actions are public and Enter reaches
 * openCurrent however the buttons stand. Opening and deleting a finished file first pass
 * fileStillDownloaded, which compares size and modification time with the record and warns when
 * they differ. With an UnfinishedJobs, the table and buttons move onto the first tab of a
 * QTabWidget, with an UnfinishedPage on the second tab.
 */
#include "app/history_dialog.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/human_size.h"
#include "app/message_box.h"
#include "app/record_table.h"
#include "download/aria2_command.h"
#include "storage/path_utils.h"

namespace ovelin::app {

namespace {

// Only a Finished record looks at the checksum: Passed adds "校验无误", and any other checksum result
// shows plain "完成". The trailing return covers a value outside the three outcomes.
QString outcomeText(const download::HistoryRecord& record) {
    switch (record.outcome) {
        case download::JobOutcome::Finished:
            return record.checksum == download::ChecksumResult::Passed ? QStringLiteral("完成，校验无误")
                                                                       : QStringLiteral("完成");
        case download::JobOutcome::Failed:
            return QStringLiteral("失败");
        case download::JobOutcome::Cancelled:
            return QStringLiteral("已取消");
    }
    return {};
}

// "2026-12-13T07:05:09Z" in the user's local time.
QString localTime(const std::string& utc) {
    // A time that does not parse, such as an empty or malformed one, is shown as stored rather
    // than as an empty cell; a parsed "Z" time is UTC and is converted to the local zone.
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QString::fromStdString(utc);
}

bool isFinished(const download::HistoryRecord& record) {
    return record.outcome == download::JobOutcome::Finished;
}

// What a failed or cancelled download leaves: aria2 writes NAME.part beside the target.
std::string partialOf(const download::HistoryRecord& record) {
    // The target path with the suffix appended, e.g. "/d/a.iso" plus kPartialSuffix; an empty
    // filePath would give the bare suffix, so every caller checks filePath first.
    return record.filePath + std::string(download::kPartialSuffix);
}

// The record's time is written once the file is complete, to the second; a file written after
// that (plus a little for the second cut off, FAT's two-second times and a share's clock) was
// changed since.
constexpr qint64 kModifiedAfterRecordSeconds = 60;

// Three states so that fileStillDownloaded can give different messages for a missing file and a
// changed one.
enum class FileState { Unchanged, Changed, Missing };

// The file of a finished record against the record: the size it had then, and no change since.
// The file is not hashed again: the record keeps no digest, and hashing an image of gigabytes
// would hold up the dialog. Size and time catch a later download of another size at that name,
// a file cut short or added to, and one rewritten since.
FileState stateOfFinishedFile(const download::HistoryRecord& record, const platform::FileSystem& fs) {
    if (!fs.exists(record.filePath)) return FileState::Missing;
    // A record with no size counts as Changed, because a file that cannot be matched against it is
    // neither opened nor deleted; record size 1000 and file size 999 is Changed as well.
    if (!record.size || fs.fileSize(record.filePath) != record.size) return FileState::Changed;
    // Worked example: recorded 07:05:09 UTC and the file modified at 07:06:00 UTC, 51 s later and
    // within the 60 s allowance, gives Unchanged; modified at 07:06:10, 61 s later, gives Changed.
    const QDateTime recorded = QDateTime::fromString(QString::fromStdString(record.time), Qt::ISODate);
    const QDateTime modified = QFileInfo(QString::fromStdString(record.filePath)).lastModified();
    // A time that cannot be read (an old record, a file the platform cannot tell) leaves the size
    // to decide.
    if (recorded.isValid() && modified.isValid() &&
        modified > recorded.addSecs(kModifiedAfterRecordSeconds)) {
        return FileState::Changed;
    }
    return FileState::Unchanged;
}

// The cause as the table shows it: what follows "原因:" in a failure message (the message's first
// line only repeats the entry), otherwise the first line; cut to a width that fits the column. The
// whole text is in the cell's tooltip and accessible description.
constexpr qsizetype kShortCauseLength = 24;

// The ASCII-colon marker is searched first and the first one found wins; "下载 X 失败\n原因: 连接超时"
// becomes "连接超时". simplified() collapses runs of whitespace inside the line.
QString shortCause(const std::string& cause) {
    QString text = QString::fromStdString(cause).trimmed();
    for (const QString& marker : {QStringLiteral("原因:"), QStringLiteral("原因：")}) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0) {
            text = text.mid(at + marker.size()).trimmed();
            break;
        }
    }
    const qsizetype lineEnd = text.indexOf(u'\n');
    QString first = (lineEnd < 0 ? text : text.left(lineEnd)).simplified();
    // A 30-character line keeps 23 characters plus "…", 24 in all, so the cell never exceeds
    // kShortCauseLength; a short first line followed by more lines gets "…" to show that text was
    // dropped.
    if (first.size() > kShortCauseLength) {
        first = first.left(kShortCauseLength - 1) + QStringLiteral("…");
    } else if (lineEnd >= 0) {
        first += QStringLiteral("…");
    }
    return first;
}

}  // namespace

// The records as rows, newest first, read straight from the history's list: nothing is copied,
// so a history of thousands of downloads opens at once.
class HistoryModel : public QAbstractTableModel {
  public:
    // The order matches kHeaders and the six widths given to SetUpRecordTable; ColumnCount is the
    // count of columns, not a column.
    enum Column { Time, Entry, Outcome, Cause, File, Size, ColumnCount };

    HistoryModel(const download::DownloadHistory& history, const platform::FileSystem& fs, QObject* parent)
        : QAbstractTableModel(parent), m_history(history), m_fs(fs) {}

    // Row 0 maps to the last element: with 5 records, row 0 is index 4 and row 4 is index 0. A row
    // out of range gives null, which data() and current() treat as no record. The pointer refers
    // into the history's own list, so deleteCurrentFile copies the record before removing it.
    const download::HistoryRecord* record(int row) const {
        const auto& records = m_history.records();
        if (row < 0 || static_cast<std::size_t>(row) >= records.size()) return nullptr;
        return &records[records.size() - 1 - static_cast<std::size_t>(row)];
    }
    // The model holds no rows of its own, so a reset is all that is needed for views to ask again
    // for rowCount and data; the reset also clears the current index, which deleteCurrentFile sets
    // again.
    void reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_history.records().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const download::HistoryRecord* r = record(index.row());
        if (r == nullptr) return {};
        // Cause's tooltip and accessible description carry the full text while the cell shows
        // shortCause. The Size tooltip is the recorded size, even when the cell says "已不存在".
        if (index.column() == Cause && (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)) {
            return QString::fromStdString(r->cause);
        }
        if (index.column() == Size && role == Qt::ToolTipRole && r->size) {
            return HumanSize(*r->size);
        }
        // For the other columns, the tooltip falls through to the same text as the cell.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        switch (index.column()) {
            case Time:
                return localTime(r->time);
            case Entry:
                return QString::fromStdString(r->entryName);
            case Outcome:
                return outcomeText(*r);
            case Cause:
                return shortCause(r->cause);
            case File:
                return QString::fromStdString(r->filePath);
            case Size:
                // Only the rows on the screen ask the disk.
                if (isFinished(*r) && !r->filePath.empty() && !m_fs.exists(r->filePath)) {
                    // Only finished records with a path are checked on disk; a failed or cancelled
                    // record shows its recorded size whether or not a file exists.
                    return QStringLiteral("已不存在");
                }
                return r->size ? HumanSize(*r->size) : QString();
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // Indexed by Column, so this order must match the enum; a section outside it gives an
        // invalid QVariant.
        static const char* const kHeaders[] = {"时间", "软件名称", "结果", "原因", "文件", "大小"};
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section]) : QVariant();
    }

  private:
    // References, not copies: the history and file system must outlive the model, which the dialog
    // owns as its child.
    const download::DownloadHistory& m_history;
    const platform::FileSystem& m_fs;
};

HistoryDialog::HistoryDialog(download::DownloadHistory& history, platform::FileSystem& fs,
                             MessageBox& messages, QWidget* parent, download::UnfinishedJobs* unfinished,
                             UnfinishedPage::Setup unfinishedSetup)
    : QDialog(parent), m_history(history), m_fs(fs), m_messages(messages) {
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QStringLiteral("下载记录"));
    setAccessibleName(QStringLiteral("下载记录"));
    resize(760, 420);

    m_model = new HistoryModel(m_history, m_fs, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setModel(m_model);
    SetUpRecordTable(m_table, QStringLiteral("下载记录"),
                     QStringLiteral("最新的在前；回车打开文件，Delete 删除文件"),
                     {140, 150, 90, 170, 200, 80});
    // Turning off the stretch of the last column lets the File column, not Size, take the spare
    // width.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(HistoryModel::File, QHeaderView::Stretch);

    // With no auto-default button, Enter in the table, which the table turns into activated, does
    // not also press one of these buttons or close the dialog.
    auto makeButton = [this](const char* text, const char* name, const char* description) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(QString::fromUtf8(text));
        button->setAccessibleDescription(QString::fromUtf8(description));
        button->setAutoDefault(false);
        return button;
    };
    m_open = makeButton("打开", "openFileButton", "用默认程序打开选中记录的文件");
    m_openFolder = makeButton("打开所在目录", "openFolderButton", "在文件管理器中显示选中记录的文件");
    m_again = makeButton("重新下载", "downloadAgainButton", "再次下载选中记录的软件");
    m_delete = makeButton("删除文件", "deleteFileButton", "删除选中记录的文件和这条记录，先询问");
    m_deletePartial = makeButton("删除未完成的文件", "deletePartialButton",
                                 "删除失败或取消的下载留下的未完成文件，同名的完整文件不动，先询问");
    connect(m_open, &QPushButton::clicked, this, &HistoryDialog::openCurrent);
    connect(m_openFolder, &QPushButton::clicked, this, &HistoryDialog::openCurrentFolder);
    connect(m_again, &QPushButton::clicked, this, &HistoryDialog::downloadCurrentAgain);
    connect(m_delete, &QPushButton::clicked, this, &HistoryDialog::deleteCurrentFile);
    connect(m_deletePartial, &QPushButton::clicked, this, &HistoryDialog::deleteCurrentPartial);
    // activated goes through the same checks as the "打开" button, since openCurrent tests the
    // record itself.
    connect(m_table, &QTableView::activated, this, &HistoryDialog::openCurrent);
    // The buttons follow the current row, not the whole selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryDialog::updateButtons);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_open, m_openFolder, m_again, m_delete, m_deletePartial}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // The widget that takes the layout when there are no tabs.
    auto* records = this;
    // With tabs, the table and buttons already created on the dialog are moved onto the first tab;
    // the button row has no parent yet and is attached below.
    if (unfinished != nullptr) {
        // Two pages: the ended downloads, and "未完成".
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("historyPages"));
        auto* recordsPage = new QWidget(m_pages);
        recordsPage->setObjectName(QStringLiteral("recordsPage"));
        m_pages->addTab(recordsPage, QStringLiteral("下载记录"));
        m_unfinished = new UnfinishedPage(*unfinished, fs, messages, std::move(unfinishedSetup), m_pages);
        m_pages->addTab(m_unfinished, QStringLiteral("未完成"));
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(m_pages);
        m_table->setParent(recordsPage);
        for (QPushButton* button : {m_open, m_openFolder, m_again, m_delete, m_deletePartial}) {
            button->setParent(recordsPage);
        }
    }
    // widget(0) is recordsPage with tabs, and the dialog otherwise; either way the table and
    // buttons already belong to the widget that takes this layout.
    auto* layout = new QVBoxLayout(m_pages != nullptr ? m_pages->widget(0) : records);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setTabOrder(m_table, m_open);
    setTabOrder(m_open, m_openFolder);
    setTabOrder(m_openFolder, m_again);
    setTabOrder(m_again, m_delete);
    setTabOrder(m_delete, m_deletePartial);

    // Row 0 is the newest record, so the buttons start out showing what it allows; an empty
    // history leaves every button disabled.
    if (m_model->rowCount() > 0) {
        m_table->setCurrentIndex(m_model->index(0, 0));
    }
    updateButtons();
}

HistoryDialog::~HistoryDialog() = default;

// Without tabs this does nothing; m_unfinished is null then as well.
void HistoryDialog::showUnfinished() {
    if (m_pages != nullptr) {
        m_pages->setCurrentWidget(m_unfinished);
        m_unfinished->table()->setFocus(Qt::OtherFocusReason);
    }
}

const download::HistoryRecord* HistoryDialog::recordAt(int row) const {
    return m_model->record(row);
}

int HistoryDialog::rowCount() const {
    return m_model->rowCount();
}

const download::HistoryRecord* HistoryDialog::current() const {
    const QModelIndex index = m_table->currentIndex();
    return index.isValid() ? m_model->record(index.row()) : nullptr;
}

// Runs on each change of current row and asks the disk about the partial each time. Example: a
// Failed record for "/d/a.iso" whose partial exists enables open-folder and delete-partial and
// disables open and delete; "重新下载" needs only an entry name.
void HistoryDialog::updateButtons() {
    const download::HistoryRecord* record = current();
    const bool hasFile = record != nullptr && !record->filePath.empty();
    // A failed or cancelled download's NAME may be the complete file of an earlier download.
    const bool finished = hasFile && isFinished(*record);
    m_open->setEnabled(finished);
    m_openFolder->setEnabled(hasFile);
    m_delete->setEnabled(finished);
    m_deletePartial->setEnabled(hasFile && !finished && m_fs.exists(partialOf(*record)));
    m_again->setEnabled(record != nullptr && !record->entryName.empty());
}

bool HistoryDialog::fileStillDownloaded(const download::HistoryRecord& record) {
    switch (stateOfFinishedFile(record, m_fs)) {
        case FileState::Unchanged:
            return true;
        case FileState::Missing:
            m_messages.inform(this, "文件已不存在：" + record.filePath, download::MessageIcon::Warning, false,
                              {});
            return false;
        case FileState::Changed:
            m_messages.inform(this, "文件在下载后已被改动，不再是这条记录下载的文件：" + record.filePath,
                              download::MessageIcon::Warning, false, {});
            return false;
    }
    // Reached only with a value outside the three states.
    return false;
}

void HistoryDialog::openCurrent() {
    const download::HistoryRecord* record = current();
    // The same conditions that enable the button, checked again because Enter in the table calls
    // this whatever the button's state.
    if (record == nullptr || record->filePath.empty() || !isFinished(*record)) return;
    const std::string path = record->filePath;
    if (!fileStillDownloaded(*record)) return;
    emit openFileRequested(path);
}

void HistoryDialog::openCurrentFolder() {
    const download::HistoryRecord* record = current();
    if (record == nullptr || record->filePath.empty()) return;
    const std::string folder = storage::FolderOf(m_fs, record->filePath);
    // An empty folder or one that is no longer a directory gives a warning and no signal.
    if (folder.empty() || !m_fs.isDirectory(folder)) {
        m_messages.inform(this, "目录已不存在：" + folder, download::MessageIcon::Warning, false, {});
        return;
    }
    emit openFolderRequested(folder);
}

void HistoryDialog::downloadCurrentAgain() {
    const download::HistoryRecord* record = current();
    if (record == nullptr || record->entryName.empty()) return;
    const std::string entry = record->entryName;
    // The entry is copied out first, so the signal does not go through the record pointer; the
    // dialog is accepted before the signal, so a receiver finds it already closed.
    accept();
    emit downloadAgainRequested(entry);
}

void HistoryDialog::deleteCurrentFile() {
    const download::HistoryRecord* record = current();
    if (record == nullptr || record->filePath.empty() || !isFinished(*record)) return;
    // Copied because remove(chosen) removes the very element that the pointer refers to.
    const download::HistoryRecord chosen = *record;
    if (!fileStillDownloaded(chosen)) return;
    if (!m_messages.askYesNo(this, "是否删除文件 " + chosen.filePath + " ？")) return;
    // A file that vanished while the question was open is not an error: removal is skipped and the
    // record is still removed.
    if (m_fs.exists(chosen.filePath) && !m_fs.removeFile(chosen.filePath)) {
        m_messages.inform(this, "无法删除文件：" + chosen.filePath, download::MessageIcon::Error, false, {});
        return;
    }
    // Taken before reload() clears the current index; afterwards the same row number is chosen,
    // clamped: deleting row 2 of 3 selects row 1.
    const int row = m_table->currentIndex().row();
    // If the record cannot be removed, the file is still gone; the reload still runs and the row
    // then shows "已不存在".
    if (!m_history.remove(chosen)) {
        m_messages.inform(this, "文件已删除，但无法更新下载记录：" + m_history.path(),
                          download::MessageIcon::Warning, false, {});
    }
    m_model->reload();
    if (m_model->rowCount() > 0) {
        m_table->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
    }
    updateButtons();
}

void HistoryDialog::deleteCurrentPartial() {
    const download::HistoryRecord* record = current();
    if (record == nullptr || record->filePath.empty() || isFinished(*record)) return;
    const std::string target = record->filePath;
    const std::string partial = partialOf(*record);
    // The partial went away after the buttons were last updated: warn, then refresh so that the
    // button turns off.
    if (!m_fs.exists(partial)) {
        m_messages.inform(this, "文件已不存在：" + partial, download::MessageIcon::Warning, false, {});
        updateButtons();
        return;
    }
    if (!m_messages.askYesNo(this, "是否删除未完成的文件 " + partial + " ？")) return;
    // The partial with its control file and the note of what it began with.
    download::RemoveJobFiles(partial, m_fs);
    // Success is judged by whether the partial is gone, not by anything RemoveJobFiles returns.
    if (m_fs.exists(partial)) {
        m_messages.inform(this, "无法删除文件：" + partial, download::MessageIcon::Error, false, {});
        return;
    }
    // The record stays; the signal carries the target path, not the partial's.
    emit partialDeleted(target);
    updateButtons();
}

}  // namespace ovelin::app
