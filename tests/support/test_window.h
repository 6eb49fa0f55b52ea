#pragma once

// The window for tests of the download queue: the program's own main window on a process-wide
// state of its own, with a few handles on the download page, and message boxes answered like a
// user who closes each at once.

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/download_page.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "ui/entry_check_list.h"

namespace ovelin::testing {

// The state comes first, so that it outlives the window built on it.
struct WindowState {
    app::AppState state;
};

class TestWindow : private WindowState, public app::MainWindow {
  public:
    TestWindow() : MainWindow(state, std::string()) {}

    QLabel* label(const char* name) { return findChild<QLabel*>(QString::fromUtf8(name)); }
    // A row of the check list: ticked or not, with the entry's name.
    void addRow(const std::string& entry, bool ticked) {
        auto* item = new QTreeWidgetItem(checkList());
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        item->setText(ui::EntryCheckList::kNameColumn, QString::fromStdString(entry));
    }

    QTabWidget* const tabs = MainWindow::tabs();
    QPlainTextEdit* const output = findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
};

struct ShownMessage {
    std::string text;
    download::MessageIcon icon;
    bool topMost;
};

// Closes every message right after it was shown (its continuation runs from the event loop) and
// answers every question with `answerYes`.
class AnsweringMessageBox : public app::MessageBox {
  public:
    void inform(QWidget*, const std::string& text, download::MessageIcon icon, bool topMost,
                std::function<void()> closed) override {
        shown.push_back(text);
        messages.push_back({text, icon, topMost});
        if (onShown) onShown();
        if (closed) {
            ++pending;
            QTimer::singleShot(0, [this, closed] {
                closed();
                --pending;
            });
        }
    }
    bool askYesNo(QWidget*, const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    // Answers `choice` when set, else what Enter would (the safe button).
    std::size_t askChoice(QWidget*, const std::string& text, const std::vector<std::string>&,
                          std::size_t safeButton) override {
        questions.push_back(text);
        return choice.value_or(safeButton);
    }

    std::vector<std::string> shown;      // the texts
    std::vector<ShownMessage> messages;  // the same with their icons and placement
    std::vector<std::string> questions;
    bool answerYes = false;
    std::optional<std::size_t> choice;
    int pending = 0;                // closed messages whose continuation has not run yet
    std::function<void()> onShown;  // runs while a message is shown
};

}  // namespace ovelin::testing
