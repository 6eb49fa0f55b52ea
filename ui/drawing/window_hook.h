#pragma once

#include <QObject>
#include <QPointer>

#include "ui/drawing/method_callback.h"

namespace ovelin::ui {

// Puts a bound window procedure in front of a window's own event handling, the way a replaced
// window procedure sits in front of the one it replaced. The procedure is called with three
// arguments: the window (QObject*), the event (QEvent*) and a bool* it sets to pass the event on
// to the window's own handling afterwards; it returns the message result.
class WindowHook : public QObject {
    Q_OBJECT
  public:
    explicit WindowHook(QObject* parent = nullptr);
    ~WindowHook() override;

    // Hooks `window` (replacing an earlier hook of this object). Does nothing for a null window.
    void Install(QObject* window, MethodCallback procedure);
    // Gives the window back its own handling, if it still exists.
    void Restore();
    QObject* window() const { return m_window; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QObject> m_window;
    MethodCallback m_procedure;
};

}  // namespace ovelin::ui
