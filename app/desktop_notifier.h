#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "download/download_reporter.h"

class QDBusConnection;

namespace ovelin::app {

// Tells the desktop that a download request has ended while the user works in another window:
// a freedesktop notification (org.freedesktop.Notifications) over the session bus.
// The call is asynchronous, so a notification service that never answers holds nothing up;
// without a bus nothing is sent.
class DesktopNotifier {
  public:
    // `busAddress`: the bus to use; empty means the session bus. It is connected on first use.
    // `window`: notifications are sent only while it is shown and not the active window.
    DesktopNotifier(QWidget* window, QString busAddress = QString());
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // The name the notifications carry as their sender (the product title).
    void setApplicationName(const QString& name) { m_appName = name; }

    // Returns true when a notification was handed to the bus.
    bool requestEnded(download::RequestOutcome outcome, const std::string& text);

  private:
    QDBusConnection* bus();

    QPointer<QWidget> m_window;
    QString m_busAddress;
    QString m_appName;
    std::unique_ptr<QDBusConnection> m_bus;
};

}  // namespace ovelin::app
