#include "app/qt_folder_chooser_ui.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include "app/desktop_integration.h"

namespace ovelin::app {

namespace {

QMessageBox::Icon toQtIcon(storage::FolderChooserUi::Icon icon) {
    return icon == storage::FolderChooserUi::Icon::Error ? QMessageBox::Critical : QMessageBox::Warning;
}

}  // namespace

QtFolderChooserUi::QtFolderChooserUi(QWidget* parent) : m_parent(parent) {}

std::string QtFolderChooserUi::BrowseForFolder(const std::string& title) {
    // It opens at the top of the folders a user knows (the desktop, else home), never in the
    // program's working folder, and nothing in it is preselected; a cancelled dialog gives
    // empty text.
    const QString folder = QFileDialog::getExistingDirectory(m_parent, QString::fromStdString(title),
                                                             FolderDialogStart(), QFileDialog::ShowDirsOnly);
    return folder.toStdString();
}

bool QtFolderChooserUi::AskYesNo(const std::string& text, const std::string& title, Icon icon, bool topMost) {
    QMessageBox box(toQtIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    if (topMost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

void QtFolderChooserUi::ShowMessage(const std::string& text, const std::string& title, Icon icon,
                                    bool topMost) {
    QMessageBox box(toQtIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok, m_parent);
    if (topMost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

}  // namespace ovelin::app
