#pragma once

// Stand-ins for the window in tests of the download queue: the controls the download page uses,
// under their layout names, and message boxes answered like a user who closes each at once.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/message_box.h"

namespace ovelin::testing {

class DownloadPageStandIn : public QWidget {
  public:
    DownloadPageStandIn() {
        tabs->setObjectName("选择夹1");
        tabs->addTab(new QWidget, "系统选择");
        tabs->addTab(new QWidget, "正在下载");
        for (const char* name :
             {"透明标签35", "透明标签33", "透明标签36", "透明标签32", "透明标签30", "透明标签31",
              "透明标签29", "透明标签20", "透明标签21", "透明标签3", "透明标签4"}) {
            (new QLabel(this))->setObjectName(QString::fromUtf8(name));
        }
        frame->setObjectName("图片框9");
        frame->resize(560, 16);
        fill->setObjectName("标签34");
        fill->resize(1, 16);
        output->setObjectName("编辑框1");
        output->hide();
        runAfter->setObjectName("选择框2");
        list->setObjectName("超级列表框1");
        list->setColumnCount(2);
    }
    QLabel* label(const char* name) { return findChild<QLabel*>(QString::fromUtf8(name)); }
    // A row of the check list: ticked or not, the entry's name in the second column.
    void addRow(const std::string& entry, bool ticked) {
        auto* item = new QTreeWidgetItem(list);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(entry));
    }

    QTabWidget* tabs = new QTabWidget(this);
    QLabel* frame = new QLabel(this);
    QLabel* fill = new QLabel(this);
    QPlainTextEdit* output = new QPlainTextEdit(this);
    QCheckBox* runAfter = new QCheckBox(QStringLiteral("下载后运行软件"), this);
    QTreeWidget* list = new QTreeWidget(this);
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

    std::vector<std::string> shown;      // the texts
    std::vector<ShownMessage> messages;  // the same with their icons and placement
    std::vector<std::string> questions;
    bool answerYes = false;
    int pending = 0;                // closed messages whose continuation has not run yet
    std::function<void()> onShown;  // runs while a message is shown
};

}  // namespace ovelin::testing
