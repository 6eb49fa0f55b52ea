#pragma once

#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace ovelin::app {

// The download progress where the desktop shows a program's progress: the taskbar button on
// Windows (ITaskbarList3), the launcher entry on Linux desktops that read the
// com.canonical.Unity.LauncherEntry signal. Implemented in app/linux or app/win.
class TaskbarProgress {
  public:
    // `busAddress`: the D-Bus bus on Linux (empty: the session bus); unused on Windows.
    TaskbarProgress(QWidget* window, QString busAddress);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // `percent` (0..100) of the running download with `count` downloads running, paused or
    // waiting; no percent and a count of 0 clears it. False when the desktop could not be told
    // (no bus, no taskbar): the caller shows the progress another way.
    bool show(std::optional<int> percent, int count);

  private:
    struct State;  // the platform's own
    std::unique_ptr<State> m_state;
};

}  // namespace ovelin::app
