#include "app/message_box.h"

#include <QMessageBox>

namespace ovelin::app {

void QtMessageBox::inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                          std::function<void()> closed) {
    QMessageBox::Icon qtIcon = QMessageBox::Information;
    if (icon == download::MessageIcon::Error) {
        qtIcon = QMessageBox::Critical;
    } else if (icon == download::MessageIcon::Warning) {
        qtIcon = QMessageBox::Warning;
    }
    auto* box = new QMessageBox(qtIcon, QStringLiteral("提示"), QString::fromStdString(text), QMessageBox::Ok,
                                parent);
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

bool QtMessageBox::askYesNo(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace ovelin::app
