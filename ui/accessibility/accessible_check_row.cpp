/*
 * Describes one row of an EntryCheckList as a check box for assistive tools: its name comes from
 * the name column, its description joins the other columns with their headers plus a queue or
 * downloaded note, and its state mirrors the row's check mark, selection and focus. It holds the
 * list and a model index; once the index is invalid, text and actions come back empty.
 */
#include "ui/accessibility/accessible_check_row.h"

#include <QHeaderView>
#include <QStringList>

#include "ui/accessibility/accessible_text.h"
#include "ui/entry_check_list.h"

namespace ovelin::ui {

AccessibleCheckRow::AccessibleCheckRow(EntryCheckList* list, const QModelIndex& index)
    : m_list(list), m_index(index) {}

bool AccessibleCheckRow::isValid() const {
    return m_list && m_index.isValid();
}

QAbstractItemView* AccessibleCheckRow::view() const {
    return m_list;
}

QAccessibleInterface* AccessibleCheckRow::parent() const {
    return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
}

QString AccessibleCheckRow::text(QAccessible::Text t) const {
    if (!isValid()) {
        return {};
    }
    const QAbstractItemModel* model = m_index.model();
    const int row = m_index.row();
    if (t == QAccessible::Name) {
        return AccessibleEntryName(model->index(row, EntryCheckList::kNameColumn).data().toString(),
                                   QStringLiteral("未命名条目"));
    }
    if (t == QAccessible::Description) {
        // "日期:2024-05-01，大小:4.5MB，描述:..." after the column headers.
        QStringList parts;
        // Empty values are dropped entirely, and a column with an empty header contributes its
        // bare value.
        for (int column = EntryCheckList::kNameColumn + 1; column < model->columnCount(); ++column) {
            const QString value = AccessibleEntryName(model->index(row, column).data().toString(), QString());
            if (value.isEmpty()) continue;
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            parts.append(header.isEmpty() ? value : header + u':' + value);
        }
        const QString queueState =
            model->index(row, EntryCheckList::kNameColumn).data(EntryCheckList::kQueueStateRole).toString();
        // A queue state takes precedence; the downloaded note is added only when there is no queue
        // state.
        if (!queueState.isEmpty()) {
            parts.append(queueState);
        } else if (model->index(row, EntryCheckList::kNameColumn)
                       .data(EntryCheckList::kDownloadedRole)
                       .toBool()) {
            parts.append(QStringLiteral("已下载"));
        }
        return parts.join(QStringLiteral("，"));
    }
    return {};
}

// The whole row, across every column.
QRect AccessibleCheckRow::placement() const {
    // The index is the name column's cell, so its rect is widened to the viewport's left and right
    // edges to cover the whole row.
    QRect row = m_list->visualRect(m_index);
    row.setLeft(0);
    row.setRight(m_list->viewport()->width() - 1);
    return row;
}

QAccessible::Role AccessibleCheckRow::role() const {
    return QAccessible::CheckBox;
}

QAccessible::State AccessibleCheckRow::state() const {
    // When placedState marks the row invalid, that state is returned as is, without any check-box
    // flags.
    QAccessible::State state = placedState([this] { return m_list->visualRect(m_index); });
    if (state.invalid) {
        return state;
    }
    state.checkable = true;
    state.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    state.focusable = true;
    state.selectable = true;
    state.selected = m_list->selectionModel()->isSelected(m_index);
    // Focus is compared by row number alone, so a current index in any column of this row counts.
    state.focused = m_list->hasFocus() && m_list->currentIndex().row() == m_index.row();
    return state;
}

QStringList AccessibleCheckRow::actionNames() const {
    return isValid() ? QStringList{toggleAction(), setFocusAction()} : QStringList{};
}

void AccessibleCheckRow::doAction(const QString& actionName) {
    if (!isValid()) {
        return;
    }
    if (actionName == toggleAction()) {
        // The toggle goes through the list's toggleRow by row number; Space is the only key
        // binding reported for it.
        m_list->toggleRow(m_index.row());
    } else if (actionName == setFocusAction()) {
        m_list->setCurrentIndex(m_index);
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

QStringList AccessibleCheckRow::keyBindingsForAction(const QString& actionName) const {
    return actionName == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
}

}  // namespace ovelin::ui
