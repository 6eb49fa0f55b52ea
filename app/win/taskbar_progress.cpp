#include "app/taskbar_progress.h"

#include <shobjidl.h>
#include <windows.h>

#include <QWidget>

namespace ovelin::app {

struct TaskbarProgress::State {
    QWidget* window;
    ITaskbarList3* taskbar = nullptr;  // made on first use; null when the shell has none
    bool tried = false;
};

// There is no bus on Windows: the address is not used.
TaskbarProgress::TaskbarProgress(QWidget* window, QString)
    : m_state(std::make_unique<State>(State{window})) {}

TaskbarProgress::~TaskbarProgress() {
    if (m_state->taskbar != nullptr) {
        m_state->taskbar->Release();
    }
}

// The window's taskbar button fills with the percent; a paused or waiting queue without a
// percent shows the button's "indeterminate" state. The count has no place there.
bool TaskbarProgress::show(std::optional<int> percent, int count) {
    State& s = *m_state;
    if (!s.tried) {
        s.tried = true;
        // COM is set up on the window thread by Qt.
        void* made = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       &made))) {
            s.taskbar = static_cast<ITaskbarList3*>(made);
            if (FAILED(s.taskbar->HrInit())) {
                s.taskbar->Release();
                s.taskbar = nullptr;
            }
        }
    }
    if (s.taskbar == nullptr) {
        return false;
    }
    const auto window = reinterpret_cast<HWND>(s.window->winId());
    if (percent) {
        s.taskbar->SetProgressState(window, TBPF_NORMAL);
        s.taskbar->SetProgressValue(window, static_cast<ULONGLONG>(*percent), 100);
    } else {
        s.taskbar->SetProgressState(window, count > 0 ? TBPF_INDETERMINATE : TBPF_NOPROGRESS);
    }
    return true;
}

}  // namespace ovelin::app
