/*
 * Turns termination requests into calls of the given callback on the Qt event loop.
 * WatchTerminationRequests registers with the platform's request tracking and wraps its Windows
 * event in a Watch. Each activation of that event acknowledges the pending request and passes the
 * resulting number to the callback. While the Watch lives, its filter routes session-end messages
 * into the same request path.
 */
#include "runtime/termination_watch.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWinEventNotifier>
#include <csignal>

#include "platform/termination_requests.h"
#include "platform/win/termination_hook.h"

namespace ovelin::runtime {

namespace {

// The end of the session reaches a window program as WM_QUERYENDSESSION: it is handed to the
// same way as a console's request, so that the window asks first when a download runs.
class EndSessionFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // Only generic Windows messages carry an MSG; other event types pass untouched.
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION || (msg->message == WM_ENDSESSION && msg->wParam)) {
            platform::win::PostTerminationRequest(SIGTERM);
        }
        // Returning false leaves the message to Qt and the window as usual.
        return false;
    }
};

class Watch : public QWinEventNotifier {
  public:
    Watch(::HANDLE event, int requests, std::function<void(int)> onRequest)
        : QWinEventNotifier(event), m_requests(requests), m_onRequest(std::move(onRequest)) {
        connect(this, &QWinEventNotifier::activated, this,
                [this] { m_onRequest(platform::AcknowledgeTerminationRequest(m_requests)); });
        QCoreApplication::instance()->installNativeEventFilter(&m_filter);
    }
    ~Watch() override {
        // The watch may outlive the application object; then there is no filter to remove.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(&m_filter);
    }

  private:
    int m_requests;
    std::function<void(int)> m_onRequest;
    EndSessionFilter m_filter;
};

}  // namespace

std::unique_ptr<QObject> WatchTerminationRequests(std::function<void(int signalNumber)> onRequest) {
    const int requests = platform::WatchTerminationRequests();
    ::HANDLE event = static_cast<::HANDLE>(platform::win::TerminationRequestEvent());
    // A negative registration result or a missing event gives no watcher at all.
    if (requests < 0 || event == nullptr) return nullptr;
    return std::make_unique<Watch>(event, requests, std::move(onRequest));
}

}  // namespace ovelin::runtime
