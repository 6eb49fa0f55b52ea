#pragma once

#include <QTreeWidget>

namespace ovelin::ui {

// The multi-task mode's check list: one row per entry, the check box in column 0 and the entry
// name in column 1. Space ticks or unticks the current row, Ctrl+A asks for every row to be
// ticked. Assistive tools see each row as one check box named after its entry, and the list
// reports focus and selection by row.
class EntryCheckList : public QTreeWidget {
    Q_OBJECT
  public:
    static constexpr int kNameColumn = 1;
    // Item data of the name column: true when the entry's file is downloaded and verified.
    static constexpr int kDownloadedRole = Qt::UserRole + 7;

    explicit EntryCheckList(QWidget* parent = nullptr);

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
};

}  // namespace ovelin::ui
