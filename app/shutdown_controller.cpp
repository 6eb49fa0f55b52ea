#include "app/shutdown_controller.h"

#include <QTimer>

namespace ovelin::app {

ShutdownController::ShutdownController(QWidget* mainWindow, QTimer* progressTimer, runtime::OwnAria2& aria2,
                                       MessageBox& messageBox, std::uint32_t& abandonedProcessId,
                                       std::function<void()> stopLoader)
    : QObject(mainWindow),
      m_window(mainWindow),
      m_progressTimer(progressTimer),
      m_aria2(aria2),
      m_messageBox(messageBox),
      m_stopLoader(std::move(stopLoader)),
      m_abandonedProcessId(abandonedProcessId) {}

void ShutdownController::abandonDownload() {
    m_abandonedProcessId = m_aria2.end();
}

void ShutdownController::stopTimer() {
    if (m_progressTimer) {
        m_progressTimer->stop();
    }
}

bool ShutdownController::OnCloseRequest() {
    // The close button has already asked and ended aria2 (which may take a moment to exit).
    if (!m_closing && m_aria2.running()) {
        if (!m_messageBox.askYesNo(m_window, "是否放弃当前正在下载的系统退出程序？")) {
            return false;
        }
        abandonDownload();
    }
    m_closing = true;
    stopTimer();
    return true;
}

void ShutdownController::OnCloseClicked() {
    if (m_aria2.running()) {
        if (!m_messageBox.askYesNo(m_window, "下载会保留,下次启动后可继续。现在退出？")) {
            return;
        }
        abandonDownload();
    }
    m_closing = true;
    stopTimer();
    if (m_window) {
        m_window->close();
    }
}

void ShutdownController::OnTerminationRequest() {
    if (!m_closing && m_aria2.running()) {
        abandonDownload();
    }
    m_closing = true;
    stopTimer();
    if (m_window) {
        m_window->close();
    }
}

void ShutdownController::OnMainWindowDestroyed() {
    stopTimer();
    // Only to the child we abandoned, and only while it is still ours and running: its id may
    // belong to another process by now.
    if (m_abandonedProcessId != 0) {
        m_aria2.endAgain(m_abandonedProcessId);
    }
    if (m_stopLoader) {
        m_stopLoader();
    }
}

}  // namespace ovelin::app
