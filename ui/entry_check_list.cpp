/*
 * A checkable list whose rows compare by a numeric sort key or by case-insensitive text, with the
 * order they were filled in as the final tie-break. replaceRows fills the list, records that order
 * and reapplies the last chosen sort; a reset or a row removal voids the record. Header clicks and
 * Ctrl+digit sort the sortable columns, Space toggles the current row's box, and Select All asks
 * the owner to tick every row. Accessibility events name rows, not cells, and each row's download
 * and queue states live in item data on the name column.
 */
#include "ui/entry_check_list.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>

namespace ovelin::ui {

namespace {

// Item data: the row's place in its fill, the last tie-break.
constexpr int kFillIndexRole = Qt::UserRole + 10;

class SortedRow : public QTreeWidgetItem {
  public:
    bool operator<(const QTreeWidgetItem& other) const override {
        const QTreeWidget* list = treeWidget();
        // Qt passes only the two rows, so the column and direction are read from the list itself.
        const int column = list != nullptr ? list->sortColumn() : 0;
        const bool descending =
            list != nullptr && list->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        const QVariant mine = data(column, EntryCheckList::kSortKeyRole);
        const QVariant theirs = other.data(column, EntryCheckList::kSortKeyRole);
        // A number on either row makes the pair compare by number. Only when neither row has one
        // does text decide, so "apple" sorts before "Banana" regardless of case.
        const bool keyed = mine.isValid() || theirs.isValid();
        if (keyed && mine.isValid() != theirs.isValid()) {
            // The row without a number goes last, whichever way the list is sorted.
            return descending ? !mine.isValid() : mine.isValid();
        }
        if (keyed) {
            const double a = mine.toDouble();
            const double b = theirs.toDouble();
            if (a != b) return a < b;
        } else {
            const int order = text(column).compare(other.text(column), Qt::CaseInsensitive);
            if (order != 0) return order < 0;
        }
        const int a = data(0, kFillIndexRole).toInt();
        const int b = other.data(0, kFillIndexRole).toInt();
        // Qt sorts descending by asking whether the other row is less, so flipping this test keeps
        // rows with equal keys in fill order both ways.
        return descending ? a > b : a < b;
    }
};

}  // namespace

EntryCheckList::EntryCheckList(QWidget* parent) : QTreeWidget(parent) {
    // Rows that go make the fill order void; sorting only moves them.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_fillOrder.clear(); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_fillOrder.clear(); });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        // A row's box changed: its accessible check box tells the change.
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        event.setChild(indexOfTopLevelItem(item));
        QAccessible::updateAccessibility(&event);
    });
}

EntryCheckList::~EntryCheckList() {
    // The lambdas above use m_fillOrder, which is destroyed before the base class tears down its
    // model; disconnecting here keeps model signals sent during that teardown from reaching them.
    disconnect(model(), nullptr, this, nullptr);
}

QTreeWidgetItem* EntryCheckList::newRow() {
    return new SortedRow;
}

void EntryCheckList::replaceRows(const QList<QTreeWidgetItem*>& rows) {
    // The fill index stored on each new row lets rows with equal keys keep this order once sorted.
    clear();
    for (qsizetype i = 0; i < rows.size(); ++i) rows[i]->setData(0, kFillIndexRole, static_cast<int>(i));
    addTopLevelItems(rows);
    m_fillOrder.assign(rows.begin(), rows.end());
    // A sort chosen earlier stays in force for the new rows; while m_sortColumn is below 0, the
    // rows stay in fill order.
    if (m_sortColumn >= 0) sortItems(m_sortColumn, m_sortOrder);
}

QTreeWidgetItem* EntryCheckList::rowInFillOrder(std::size_t index) const {
    // Sorting does not change this order; an index past its end, or any index after rows were
    // removed, gives nullptr.
    return index < m_fillOrder.size() ? m_fillOrder[index] : nullptr;
}

void EntryCheckList::setSortableColumns(const QList<int>& columns) {
    m_sortable = columns;
    header()->setSectionsClickable(!columns.isEmpty());
    header()->setSortIndicatorShown(false);  // until an order is chosen
}

bool EntryCheckList::sortByColumn(int column) {
    if (!m_sortable.contains(column)) return false;
    // Clicking the ascending column again makes it descending; any other click sorts ascending.
    // For example, clicking column 2 once sorts it ascending, a second click makes it descending,
    // a third makes it ascending again, and then clicking column 3 sorts that column ascending.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, m_sortOrder);  // read by the rows while they compare
    sortItems(column, m_sortOrder);
    return true;
}

bool EntryCheckList::toggleRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    // Rows without a user check box are refused, and so is row -1.
    if (item == nullptr || !(item->flags() & Qt::ItemIsUserCheckable)) {
        return false;
    }
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return true;
}

void EntryCheckList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // With no current row, -1 finds no item and nothing toggles, but the Space key is still
        // taken.
        toggleRow(currentIndex().isValid() ? currentIndex().row() : -1);
        event->accept();
        return;
    }
    // Ctrl+1, Ctrl+2, ...: the header of that column clicked, for the keyboard.
    if (event->modifiers() == Qt::ControlModifier && event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
        // Qt::Key_1 minus Qt::Key_0 is 1, so Ctrl+1 asks for column 1; a column that is not
        // sortable lets the key fall through to the tree.
        if (sortByColumn(event->key() - Qt::Key_0)) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        emit tickAllRequested();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The tree view would report cells (row and column, header included); this list's accessible
// children are its rows.
void EntryCheckList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTreeView's own handler is skipped, so the viewport is repainted here to redraw the old and
    // new current rows.
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void EntryCheckList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive()) return;
    for (const QModelIndex& index : selected.indexes()) {
        // A row selected across several columns gives one index per column; keeping only column 0
        // announces each row once.
        if (index.column() != 0) continue;
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        event.setChild(index.row());
        QAccessible::updateAccessibility(&event);
    }
    for (const QModelIndex& index : deselected.indexes()) {
        if (index.column() != 0) continue;
        QAccessibleEvent event(this, QAccessible::SelectionRemove);
        event.setChild(index.row());
        QAccessible::updateAccessibility(&event);
    }
}

bool EntryCheckList::setRowDownloaded(int row, bool downloaded) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) {
        return false;
    }
    // Setting data emits itemChanged and repaints the row, so an unchanged value is left alone.
    if (item->data(kNameColumn, kDownloadedRole).toBool() != downloaded) {
        item->setData(kNameColumn, kDownloadedRole, downloaded);
    }
    return true;
}

bool EntryCheckList::setRowQueueState(int row, const QString& state) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) {
        return false;
    }
    // Only a change repaints the row: the running entry's percent comes every tick.
    if (item->data(kNameColumn, kQueueStateRole).toString() != state) {
        item->setData(kNameColumn, kQueueStateRole, state);
    }
    return true;
}

QString EntryCheckList::rowQueueState(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->data(kNameColumn, kQueueStateRole).toString() : QString();
}

bool EntryCheckList::rowDownloaded(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->data(kNameColumn, kDownloadedRole).toBool();
}

}  // namespace ovelin::ui
