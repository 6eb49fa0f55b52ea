#pragma once

#include <string>

namespace ovelin::storage {

// The dialogs the folder choice needs, so that its decisions can be tested without a screen.
class FolderChooserUi {
  public:
    enum class Icon { Exclamation, Error };

    virtual ~FolderChooserUi() = default;

    // A folders-only dialog; the chosen folder, or empty text when the user cancels.
    virtual std::string BrowseForFolder(const std::string& title) = 0;
    // A Yes/No question; true only for Yes (No or closing the box is false).
    virtual bool AskYesNo(const std::string& text, const std::string& title, Icon icon, bool topMost) = 0;
    // A message with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& title, Icon icon, bool topMost) = 0;
};

}  // namespace ovelin::storage
