/*
 * Lists the remembered unfinished downloads in a table and lets the user continue or give up the
 * selected one. load() turns the job list into one row per target, letting a later record of a
 * target replace the earlier one. A row reads the disk only the first time something asks for it:
 * the aria2 control file beside the partial if it parses, otherwise the partial's size. That
 * result is kept until the next reload(). The page wires the buttons and the view's activation to
 * resumeCurrent() and discardCurrent(), and both act on the table's current row. reload() rebuilds
 * the rows, restores the current row and sets the buttons again.
 */
#include "app/unfinished_page.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <bit>
#include <optional>
#include <unordered_map>

#include "app/human_size.h"
#include "app/message_box.h"
#include "app/record_table.h"
#include "download/aria2_command.h"
#include "storage/path_utils.h"

namespace ovelin::app {

namespace {

// What aria2's control file says of a partial: the file's whole length and the bytes of the pieces
// it has. Only the layout aria2 writes today (version 1, big-endian) is read.
struct ControlFigures {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
};

// Reads `width` bytes starting at `at`, most significant first: the bytes 0x00 0x01 give 1. There
// is no bounds check here, so readControlFile tests the length before every read.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Offsets as read here: a 2-byte version at 0, 4 bytes skipped, a 4-byte hash length at 6 followed
// by that many bytes, then the piece length (4 bytes), the total length (8), 8 skipped bytes, the
// bitfield length (4) and the bitfield itself. Any other version, or a buffer shorter than the
// lengths claim, gives nullopt.
std::optional<ControlFigures> readControlFile(std::string_view bytes) {
    // Ten bytes cover the version, the skipped 4 bytes and the hash length, which are the only
    // fields read before the next length check.
    if (bytes.size() < 10 || bigEndian(bytes, 0, 2) != 1) return std::nullopt;
    std::size_t at = 6;
    const std::uint64_t hashLength = bigEndian(bytes, at, 4);
    at += 4 + hashLength;
    // The 24 bytes after the hash hold the piece length, the total, the skipped 8 bytes and the
    // bitfield length.
    if (bytes.size() < at + 4 + 8 + 8 + 4) return std::nullopt;
    const std::uint64_t pieceLength = bigEndian(bytes, at, 4);
    const std::uint64_t total = bigEndian(bytes, at + 4, 8);
    const std::uint64_t fieldLength = bigEndian(bytes, at + 20, 4);
    at += 24;
    if (bytes.size() < at + fieldLength) return std::nullopt;
    std::uint64_t pieces = 0;
    // Each set bit is one piece held, so the set bits are counted across the whole bitfield.
    for (std::size_t i = 0; i < fieldLength; ++i) {
        pieces += static_cast<std::uint64_t>(std::popcount(static_cast<unsigned char>(bytes[at + i])));
    }
    // The last piece may be shorter than the others, so done is capped at total. Example: total
    // 2,500,000, piece length 1,048,576, three bits set gives 3,145,728, which is capped to
    // 2,500,000.
    return ControlFigures{total, std::min(total, pieces * pieceLength)};
}

}  // namespace

// One row per target, in the order the jobs were remembered; the disk is read for a row the
// first time it is shown.
class UnfinishedModel : public QAbstractTableModel {
  public:
    // The order here must match kHeaders and the column widths passed to SetUpRecordTable.
    enum Column { Entry, Folder, Done, Size, Status, ColumnCount };

    // The mutable fields are a cache filled by readRow from const accessors. They are thrown away
    // along with the row on the next load().
    struct Row {
        download::UnfinishedJob job;
        bool inCatalogue = true;
        // Read from the disk when the row is first shown.
        mutable bool read = false;
        mutable bool folderThere = true;
        mutable std::optional<std::uint64_t> done;
        mutable std::optional<std::uint64_t> total;
    };

    UnfinishedModel(platform::FileSystem& fs, const UnfinishedPage::Setup& setup, QObject* parent)
        : QAbstractTableModel(parent), m_fs(fs), m_setup(setup) {}

    // Rows keep the order in which each target was first seen. Example: records A (target t1), B
    // (t2) and A2 (t1) give two rows, and row 0 holds A2.
    void load(const std::vector<download::UnfinishedJob>& jobs) {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(jobs.size());
        // Keys view the targets of `jobs`, which outlive the loop.
        std::unordered_map<std::string_view, std::size_t> byTarget;
        byTarget.reserve(jobs.size());
        // Without a catalogueEntries callback, every row counts as in the catalogue. The set is
        // fetched once per load, not once per job.
        const bool checked = static_cast<bool>(m_setup.catalogueEntries);
        const std::unordered_set<std::string> entries =
            checked ? m_setup.catalogueEntries() : std::unordered_set<std::string>();
        for (const download::UnfinishedJob& job : jobs) {
            // Two records of one target are one job: the later one says how it stands.
            const auto [known, added] = byTarget.try_emplace(job.targetPath, m_rows.size());
            if (!added) {
                Row& same = m_rows[known->second];
                same.job = job;
                same.inCatalogue = !checked || entries.contains(job.entryName);
                continue;
            }
            Row row;
            row.job = job;
            row.inCatalogue = !checked || entries.contains(job.entryName);
            m_rows.push_back(std::move(row));
        }
        endResetModel();
    }

    // Returns null when the index is out of range, including -1 when the view has no current
    // index.
    const Row* row(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_rows.size()
                   ? &m_rows[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    // Works once per row. An empty folder counts as present. When the folder is missing, done and
    // total stay empty, so the row shows "-" and "未知".
    const Row& readRow(const Row& r) const {
        if (r.read) return r;
        r.read = true;
        const std::string folder = folderOf(r.job);
        r.folderThere = folder.empty() || m_fs.isDirectory(folder);
        if (!r.folderThere) return r;
        const std::string control = r.job.partialPath + std::string(download::kControlFileSuffix);
        // An unreadable or unparsable control file falls through to the partial's size, which
        // leaves total unknown.
        if (const std::optional<std::string> bytes = m_fs.readFile(control)) {
            if (const std::optional<ControlFigures> figures = readControlFile(*bytes)) {
                r.done = figures->done;
                r.total = figures->total;
                return r;
            }
        }
        r.done = m_fs.fileSize(r.job.partialPath);
        return r;
    }

    std::string folderOf(const download::UnfinishedJob& job) const {
        return job.folder.empty() ? storage::FolderOf(m_fs, job.targetPath) : job.folder;
    }

    // Returns an empty string when nothing blocks the job. The queue state is asked for on every
    // call, so it is never cached.
    QString statusText(const Row& r) const {
        QStringList parts;
        if (!r.inCatalogue) parts << QStringLiteral("已不在目录中");
        if (!readRow(r).folderThere) parts << QStringLiteral("目录不存在");
        if (m_setup.queueState) {
            const QString state = m_setup.queueState(r.job.entryName);
            if (!state.isEmpty()) parts << state;
        }
        return parts.join(QStringLiteral("，"));
    }

    // Done shows the size with a truncated percent when the total is known and not 0. Example:
    // 3,000,000 of 12,000,000 gives HumanSize(3000000) followed by "(25%)".
    QString text(int index, int column) const {
        const Row* r = row(index);
        if (r == nullptr) return {};
        switch (column) {
            case Entry:
                return QString::fromStdString(r->job.entryName);
            case Folder:
                return QString::fromStdString(folderOf(r->job));
            case Done: {
                const Row& read = readRow(*r);
                if (!read.done) return QStringLiteral("-");
                if (read.total && *read.total > 0) {
                    return QStringLiteral("%1 (%2%)")
                        .arg(HumanSize(*read.done))
                        .arg(*read.done * 100 / *read.total);
                }
                return HumanSize(*read.done);
            }
            case Size: {
                const Row& read = readRow(*r);
                return read.total ? HumanSize(*read.total) : QStringLiteral("未知");
            }
            case Status:
                return statusText(*r);
            default:
                return {};
        }
    }

    // Flat table: child indexes have no rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    // The tooltip gets the same text, so a cut-off cell can still be read whole.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        return text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const kHeaders[] = {"软件名称", "目录", "已下载", "大小", "状态"};
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section]) : QVariant();
    }

  private:
    platform::FileSystem& m_fs;
    const UnfinishedPage::Setup& m_setup;
    std::vector<Row> m_rows;
};

UnfinishedPage::UnfinishedPage(download::UnfinishedJobs& jobs, platform::FileSystem& fs, MessageBox& messages,
                               Setup setup, QWidget* parent)
    : QWidget(parent), m_jobs(jobs), m_fs(fs), m_messages(messages), m_setup(std::move(setup)) {
    setObjectName(QStringLiteral("unfinishedPage"));
    setAccessibleName(QStringLiteral("未完成"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("unfinishedSummary"));
    // The model keeps references to m_fs and m_setup. It is given the page's own members, which
    // live as long as the page owns the model.
    m_model = new UnfinishedModel(m_fs, m_setup, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("unfinishedTable"));
    m_table->setModel(m_model);
    // Widths in Column order: entry, folder, done, size, status.
    SetUpRecordTable(m_table, QStringLiteral("未完成的下载"),
                     QStringLiteral("回车继续下载，Delete 放弃并删除未完成的文件"), {150, 220, 110, 80, 150});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_summary->setBuddy(m_table);

    auto makeButton = [this](const char* text, const char* name, const char* description) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(QString::fromUtf8(text));
        button->setAccessibleDescription(QString::fromUtf8(description));
        button->setAutoDefault(false);
        return button;
    };
    m_resume = makeButton("继续", "resumeJobButton", "把选中的未完成下载加入下载队列，从已下载的部分继续");
    m_discard = makeButton("放弃", "discardJobButton", "删除选中下载未完成的文件和它的记录，先询问");
    connect(m_resume, &QPushButton::clicked, this, &UnfinishedPage::resumeCurrent);
    connect(m_discard, &QPushButton::clicked, this, &UnfinishedPage::discardCurrent);
    // Activating a row, for example with Enter, is the same as pressing "继续", including the
    // enabled check.
    connect(m_table, &QTableView::activated, this, &UnfinishedPage::resumeCurrent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_resume);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    setTabOrder(m_table, m_resume);
    setTabOrder(m_resume, m_discard);
    reload();
}

UnfinishedPage::~UnfinishedPage() = default;

int UnfinishedPage::rowCount() const {
    return m_model->rowCount();
}

// Points into the model's rows, so the pointer is valid only until the next reload().
const download::UnfinishedJob* UnfinishedPage::jobAt(int row) const {
    const UnfinishedModel::Row* r = m_model->row(row);
    return r != nullptr ? &r->job : nullptr;
}

QString UnfinishedPage::cellText(int row, int column) const {
    return m_model->text(row, column);
}

void UnfinishedPage::reload() {
    // The current row is taken before the reset, because the reset clears the current index.
    const int current = m_table->currentIndex().row();
    m_model->load(m_jobs.jobs());
    // Connected anew after every reset: the selection model stays, its rows are new.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &UnfinishedPage::updateButtons, Qt::UniqueConnection);
    m_summary->setText(QStringLiteral("%1 个未完成的下载").arg(m_model->rowCount()));
    if (m_model->rowCount() > 0) {
        // Keeps the old position when it still exists. Example: row 5 with 3 rows left selects row
        // 2, and no previous row (-1) selects row 0.
        m_table->setCurrentIndex(m_model->index(std::clamp(current, 0, m_model->rowCount() - 1), 0));
    }
    updateButtons();
}

void UnfinishedPage::updateButtons() {
    const int row = m_table->currentIndex().row();
    const UnfinishedModel::Row* r = m_model->row(row);
    // Asks the queue for the current row's entry. A non-empty state means the queue runs or holds
    // that job.
    const bool active = r != nullptr && m_setup.queueState && !m_setup.queueState(r->job.entryName).isEmpty();
    // An entry that left the catalogue, or a job whose folder is gone, can only be given up; a job the
    // queue runs or holds is neither continued nor given up here.
    m_resume->setEnabled(r != nullptr && !active && r->inCatalogue && m_model->readRow(*r).folderThere);
    m_discard->setEnabled(r != nullptr && !active);
}

void UnfinishedPage::resumeCurrent() {
    const UnfinishedModel::Row* r = m_model->row(m_table->currentIndex().row());
    // Testing the button's state keeps activation on a blocked row from resuming it.
    if (r == nullptr || !m_resume->isEnabled() || !m_setup.resume) return;
    // Copied so that the argument does not point into m_rows, which a reload would replace.
    const std::string target = r->job.targetPath;
    m_setup.resume(target);
    // Repaints so the status column asks the queue state again.
    m_table->viewport()->update();
    updateButtons();
}

void UnfinishedPage::discardCurrent() {
    const UnfinishedModel::Row* r = m_model->row(m_table->currentIndex().row());
    if (r == nullptr || !m_discard->isEnabled()) return;
    // Copied because reload() at the end replaces the row this pointer refers to.
    const download::UnfinishedJob job = r->job;
    if (!m_messages.askYesNo(
            this, "是否放弃下载 " + job.entryName + " 并删除未完成的文件 " + job.partialPath + " ？")) {
        return;
    }
    // The partial with its control file and the note of what it began with; nothing else.
    download::RemoveJobFiles(job.partialPath, m_fs);
    // Success is judged by whether the partial is gone. If it still exists, the record and the row
    // stay.
    if (m_fs.exists(job.partialPath)) {
        m_messages.inform(this, "无法删除文件：" + job.partialPath, download::MessageIcon::Error, false, {});
        return;
    }
    // The record goes only after the files are gone, and reload() then drops the row.
    m_jobs.remove(job.targetPath);
    reload();
}

}  // namespace ovelin::app
