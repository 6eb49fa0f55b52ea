#include "app/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace ovelin::app {

namespace {
QMessageBox::Icon qtIconOf(download::MessageIcon icon) {
    if (icon == download::MessageIcon::Error) {
        return QMessageBox::Critical;
    }
    return icon == download::MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information;
}
}  // namespace

void QtMessageBox::inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                          std::function<void()> closed) {
    auto* box = new QMessageBox(qtIconOf(icon), QStringLiteral("提示"), QString::fromStdString(text),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (topMost) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // Window-modal but not a nested event loop: the queue continues from `closed`.
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
        if (closed) {
            closed();
        }
    });
    box->open();
}

void QtMessageBox::informWithRetry(QWidget* parent, const std::string& text, download::MessageIcon icon,
                                   bool topMost, std::function<void(bool retry)> closed) {
    auto* box = new QMessageBox(qtIconOf(icon), QStringLiteral("提示"), QString::fromStdString(text),
                                QMessageBox::NoButton, parent);
    QPushButton* retry = box->addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAccessibleName(QStringLiteral("重试"));
    box->addButton(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (topMost) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, retry, closed = std::move(closed)](int) {
        if (closed) {
            closed(box->clickedButton() == retry);
        }
    });
    box->open();
}

bool QtMessageBox::askYesNo(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

std::size_t QtMessageBox::askChoice(QWidget* parent, const std::string& text,
                                    const std::vector<std::string>& buttons, std::size_t safeButton) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QString::fromStdString(text),
                    QMessageBox::NoButton, parent);
    std::vector<QPushButton*> shown;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QString label = QString::fromStdString(buttons[i]);
        QPushButton* button =
            box.addButton(label, i == safeButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        button->setObjectName(QStringLiteral("choice%1").arg(i));
        button->setAccessibleName(label);
        shown.push_back(button);
    }
    if (safeButton < shown.size()) {
        box.setDefaultButton(shown[safeButton]);
        box.setEscapeButton(shown[safeButton]);
    }
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    const auto chosen = std::find(shown.begin(), shown.end(), box.clickedButton());
    return chosen == shown.end() ? safeButton : static_cast<std::size_t>(chosen - shown.begin());
}

}  // namespace ovelin::app
