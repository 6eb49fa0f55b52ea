#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/message_box.h"
#include "runtime/own_aria2.h"

namespace ovelin::app {

// The close flows of the main window: confirm before abandoning a running download, end aria2
// (it saves its control file, so the next attempt continues), stop the progress timer and the
// catalogue loader.
class ShutdownController : public QObject {
    Q_OBJECT
  public:
    // `aria2` is the download runner's child: only it counts as a running download and only it is
    // ended. `stopLoader` asks the catalogue loader to stop (cooperatively; it is never killed).
    // `abandonedProcessId` is the process-wide record of the aria2 process a close abandoned.
    // `progressTimer` is the download page's "时钟1", stopped with the window.
    ShutdownController(QWidget* mainWindow, QTimer* progressTimer, runtime::OwnAria2& aria2,
                       MessageBox& messageBox, std::uint32_t& abandonedProcessId,
                       std::function<void()> stopLoader);

    // The window's close request; false keeps the window open.
    bool OnCloseRequest();
    // The close button "图形按钮14": closes the window unless the user keeps the download.
    void OnCloseClicked();
    // The system asks the program to end (SIGTERM, SIGINT, a logout): no question, nobody may be
    // there to answer it. aria2 is ended the polite way (it saves its control file) and the window
    // closes; every job of the queue is in the unfinished list already and continues at the next
    // start.
    void OnTerminationRequest();
    // While the window is destroyed.
    void OnMainWindowDestroyed();

    std::uint32_t abandonedProcessId() const { return m_abandonedProcessId; }

  private:
    void abandonDownload();
    void stopTimer();

    QPointer<QWidget> m_window;
    QPointer<QTimer> m_progressTimer;
    runtime::OwnAria2& m_aria2;
    MessageBox& m_messageBox;
    std::function<void()> m_stopLoader;
    std::uint32_t& m_abandonedProcessId;
    bool m_closing = false;
};

}  // namespace ovelin::app
