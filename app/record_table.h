#pragma once

#include <QHeaderView>
#include <QString>
#include <QTableView>
#include <initializer_list>

namespace ovelin::app {

// A read-only table of records (the history, the unfinished downloads): whole rows selected one at
// a time, Tab leaving the table for the buttons while the arrows move between rows, and fixed row
// heights and column widths, so that nothing is measured row by row when thousands of rows open.
inline void SetUpRecordTable(QTableView* table, const QString& name, const QString& description,
                             std::initializer_list<int> widths) {
    table->setAccessibleName(name);
    table->setAccessibleDescription(description);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(24);
    int column = 0;
    for (const int width : widths) table->setColumnWidth(column++, width);
}

}  // namespace ovelin::app
