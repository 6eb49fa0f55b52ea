/*
 * Routes a watched object's events through a bound procedure by way of a Qt event filter. For each
 * event, the procedure decides whether the object's own handling still runs.
 */
#include "ui/drawing/window_hook.h"

#include <utility>

namespace ovelin::ui {

WindowHook::WindowHook(QObject* parent) : QObject(parent) {}

WindowHook::~WindowHook() {
    Restore();
}

void WindowHook::Install(QObject* window, MethodCallback procedure) {
    if (window == nullptr) {
        return;
    }
    // A hook holds one window at a time, so any earlier window is unhooked first.
    Restore();
    m_window = window;
    m_procedure = std::move(procedure);
    window->installEventFilter(this);
}

void WindowHook::Restore() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = nullptr;
}

bool WindowHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || !m_procedure) {
        return false;
    }
    bool passOn = false;
    m_procedure.call(watched, event, &passOn);
    // Each event is consumed unless the procedure sets passOn.
    return !passOn;
}

}  // namespace ovelin::ui
