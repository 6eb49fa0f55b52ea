#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "download/download_reporter.h"

namespace ovelin::app {

// Message boxes titled "提示", so that tests can answer them.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    // Shows a message; `closed` runs once the user has closed it.
    virtual void inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                        std::function<void()> closed) = 0;
    // Asks a Yes/No question (information icon, top-most); true only for Yes.
    virtual bool askYesNo(QWidget* parent, const std::string& text) = 0;
    // The same question where Enter must not destroy anything (deleting files): 否 is the default.
    virtual bool askYesNoDefaultNo(QWidget* parent, const std::string& text) {
        return askYesNo(parent, text);
    }
    // A failure message that also offers "重试"; `closed` gets true when the user chose it. Boxes
    // that cannot offer it show the plain message.
    virtual void informWithRetry(QWidget* parent, const std::string& text, download::MessageIcon icon,
                                 bool topMost, std::function<void(bool retry)> closed) {
        inform(parent, text, icon, topMost, [closed = std::move(closed)] {
            if (closed) closed(false);
        });
    }
};

// The real boxes (QMessageBox).
class QtMessageBox : public MessageBox {
  public:
    void inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                std::function<void()> closed) override;
    bool askYesNo(QWidget* parent, const std::string& text) override;
    bool askYesNoDefaultNo(QWidget* parent, const std::string& text) override;
    void informWithRetry(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                         std::function<void(bool retry)> closed) override;
};

}  // namespace ovelin::app
