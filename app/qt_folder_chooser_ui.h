#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "storage/folder_chooser_ui.h"

namespace ovelin::app {

// The folder choice's dialogs on Qt: a folders-only directory dialog and message boxes, owned by
// `parent`. Texts cross the widget boundary as UTF-8.
class QtFolderChooserUi : public storage::FolderChooserUi {
  public:
    explicit QtFolderChooserUi(QWidget* parent);

    std::string BrowseForFolder(const std::string& title) override;
    bool AskYesNo(const std::string& text, const std::string& title, Icon icon, bool topMost) override;
    void ShowMessage(const std::string& text, const std::string& title, Icon icon, bool topMost) override;

  private:
    QPointer<QWidget> m_parent;
};

}  // namespace ovelin::app
