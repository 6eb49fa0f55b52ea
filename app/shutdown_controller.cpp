#include "app/shutdown_controller.h"

#include <QTimer>

#include "download/aria2_command.h"
#include "platform/process_control.h"

namespace ovelin::app {

ShutdownController::ShutdownController(QWidget* mainWindow, platform::ProcessTable& processes,
                                       MessageBox& messageBox, std::uint32_t& abandonedProcessId,
                                       std::function<void()> stopLoader)
    : QObject(mainWindow),
      m_window(mainWindow),
      m_processes(processes),
      m_messageBox(messageBox),
      m_stopLoader(std::move(stopLoader)),
      m_abandonedProcessId(abandonedProcessId) {}

void ShutdownController::abandonDownload() {
    m_abandonedProcessId = platform::FindProcessId(m_processes, download::kAria2ProcessName);
    if (m_abandonedProcessId != 0) {
        platform::TerminateProcessById(m_processes, m_abandonedProcessId);
    }
}

void ShutdownController::stopTimer() {
    if (m_window) {
        if (auto* timer = m_window->findChild<QTimer*>(QStringLiteral("时钟1"))) {
            timer->stop();
        }
    }
}

bool ShutdownController::OnCloseRequest() {
    // The close button has already asked and ended aria2 (which may take a moment to exit).
    if (!m_closing && platform::IsProcessRunning(m_processes, download::kAria2ProcessName)) {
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
    if (platform::IsProcessRunning(m_processes, download::kAria2ProcessName)) {
        if (!m_messageBox.askYesNo(m_window, "是否放弃当前正在下载退出程序？")) {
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

void ShutdownController::OnMainWindowDestroyed() {
    stopTimer();
    if (m_abandonedProcessId != 0) {
        platform::TerminateProcessById(m_processes, m_abandonedProcessId);
    }
    if (m_stopLoader) {
        m_stopLoader();
    }
}

}  // namespace ovelin::app
