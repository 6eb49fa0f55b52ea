#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "download/download_reporter.h"

namespace ovelin::app {

// Message boxes titled "提示", so that tests can answer them.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    // Shows a message; `closed` runs once the user has closed it.
    virtual void inform(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                        std::function<void()> closed) = 0;
    // Asks a Yes/No question (information icon, top-most); true only for Yes. No is the default
    // button: Enter alone never agrees to something that cannot be taken back.
    virtual bool askYesNo(QWidget* parent, const std::string& text) = 0;
    // Asks a question answered by one of `buttons` (question icon, top-most), the one at
    // `safeButton` being the default and what Esc or closing the box answers; returns the index
    // chosen. Boxes that cannot ask answer `safeButton`.
    virtual std::size_t askChoice(QWidget* /*parent*/, const std::string& /*text*/,
                                  const std::vector<std::string>& /*buttons*/, std::size_t safeButton) {
        return safeButton;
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
    std::size_t askChoice(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons,
                          std::size_t safeButton) override;
    void informWithRetry(QWidget* parent, const std::string& text, download::MessageIcon icon, bool topMost,
                         std::function<void(bool retry)> closed) override;
};

}  // namespace ovelin::app
