/*
 * Shows the program's message boxes through QMessageBox, each titled "提示". The two informing calls
 * put a box on the heap that deletes itself once closed, open it window-modal and return at once,
 * so the caller learns of the close only through `closed`. The two questions build the box on the
 * stack and block in exec() until answered, returning true only for Yes.
 */
#include "app/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace ovelin::app {

namespace {
// Error maps to Critical, Warning to Warning, and any other icon to Information.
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
    // The box owns itself from here: closing it deletes it, so nothing else may keep or delete it.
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
    // Ok is both the default and the escape button, so Enter and Esc report no retry; only a press
    // on "重试" does.
    box->addButton(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (topMost) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // `closed` gets true only when the clicked button is the "重试" button captured above.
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
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

bool QtMessageBox::askYesNoDefaultNo(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // With No as the default and the escape button, Enter and Esc both answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace ovelin::app
