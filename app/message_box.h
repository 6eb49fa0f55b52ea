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
};

// The real boxes (QMessageBox).
class QtMessageBox : public MessageBox {
  public:
    void inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                std::function<void()> closed) override;
    bool askYesNo(QWidget* parent, const std::string& text) override;
};

}  // namespace ovelin::app
