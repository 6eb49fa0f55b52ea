#pragma once

#include <QList>
#include <QTreeWidget>
#include <vector>

namespace ovelin::ui {

// The multi-task mode's check list: one row per entry, the check box in column 0 and the entry
// name in column 1. Space ticks or unticks the current row, Ctrl+A asks for every row to be
// ticked. Assistive tools see each row as one check box named after its entry, and the list
// reports focus and selection by row.
//
// Sorting: a click on the header of a sortable column sorts by it, a second click reverses the
// order; Ctrl+<column number> does the same from the keyboard. A column sorts by the number its
// rows hold in kSortKeyRole (a date, a size in bytes), else by text; rows without a number go
// last in either order, and equal rows keep the order they were filled in. A new fill keeps the
// chosen order.
class EntryCheckList : public QTreeWidget {
    Q_OBJECT
  public:
    static constexpr int kNameColumn = 1;
    // Item data of the name column: true when the entry's file is downloaded and verified.
    static constexpr int kDownloadedRole = Qt::UserRole + 7;

    // Item data of a sortable column: the number it sorts by (a double); none sorts last.
    static constexpr int kSortKeyRole = Qt::UserRole + 9;

    explicit EntryCheckList(QWidget* parent = nullptr);
    // Lets go of the model's signals first: the model is deleted with the widget's children, after
    // this class's part of the object has ended, and its reset would reach the fill order.
    ~EntryCheckList() override;

    // A row that sorts as the list does: rows must be made here to sort.
    static QTreeWidgetItem* newRow();
    // Replaces every row by `rows` (made by newRow), in this order; sorted when an order is chosen.
    void replaceRows(const QList<QTreeWidgetItem*>& rows);
    // The row that was `index`-th in the last replaceRows, wherever sorting moved it; null when
    // there is none (rows removed or replaced since).
    QTreeWidgetItem* rowInFillOrder(std::size_t index) const;

    // Columns whose header sorts.
    void setSortableColumns(const QList<int>& columns);
    // Sorts by `column` as a header click does (the same column again reverses); false when the
    // column is not sortable.
    bool sortByColumn(int column);
    // The column sorted by, or -1 while rows show in the order they were filled.
    int sortedColumn() const { return m_sortColumn; }

    // Ticks or unticks row `row`, as a click on its box does; false for no such row.
    bool toggleRow(int row);
    // Marks row `row` "已下载" (or not); false for no such row.
    bool setRowDownloaded(int row, bool downloaded);
    bool rowDownloaded(int row) const;
    // Item data of the name column: the entry's queue state ("排队中", "下载中 42 %", "已暂停", "失败"),
    // shown instead of "已下载"; empty when it has none.
    static constexpr int kQueueStateRole = Qt::UserRole + 8;
    // Gives row `row` its queue state; false for no such row.
    bool setRowQueueState(int row, const QString& state);
    QString rowQueueState(int row) const;

  signals:
    // Ctrl+A: every row ticked, as "全选" does.
    void tickAllRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

  private:
    QList<int> m_sortable;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<QTreeWidgetItem*> m_fillOrder;
};

}  // namespace ovelin::ui
