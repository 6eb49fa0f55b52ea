#include "ui/entry_check_list.h"

#include <QAccessible>
#include <QKeyEvent>

namespace ovelin::ui {

EntryCheckList::EntryCheckList(QWidget* parent) : QTreeWidget(parent) {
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

bool EntryCheckList::toggleRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || !(item->flags() & Qt::ItemIsUserCheckable)) {
        return false;
    }
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return true;
}

void EntryCheckList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        toggleRow(currentIndex().isValid() ? currentIndex().row() : -1);
        event->accept();
        return;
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
