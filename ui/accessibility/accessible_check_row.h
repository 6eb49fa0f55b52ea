#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPersistentModelIndex>
#include <QPointer>

namespace ovelin::ui {

class EntryCheckList;

// One row of the check list: a check box named after its entry, with its date, size and
// description as its description; its toggle action ticks or unticks the row.
class AccessibleCheckRow : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    AccessibleCheckRow(EntryCheckList* list, const QModelIndex& index);

    int row() const { return m_index.row(); }
    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    QPointer<EntryCheckList> m_list;
    QPersistentModelIndex m_index;  // column 0 of the row; invalid once the row is gone
};

}  // namespace ovelin::ui
