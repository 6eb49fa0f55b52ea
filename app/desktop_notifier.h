#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "download/download_reporter.h"

namespace ovelin::app {

// Tells the desktop that a download request has ended while the user works in another window.
// How it reaches the desktop is the platform's (chosen by the build): on Linux a freedesktop
// notification (org.freedesktop.Notifications) over the session bus, sent asynchronously so that
// a service that never answers holds nothing up; on Windows a notification of the program's icon
// in the notification area.
class DesktopNotifier {
  public:
    // `busAddress`: the bus to use on Linux; empty means the session bus. It is connected on
    // first use. `window`: notifications are sent only while it is shown and not the active window.
    DesktopNotifier(QWidget* window, QString busAddress = QString());
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // The name the notifications carry as their sender (the product title).
    void setApplicationName(const QString& name) { m_appName = name; }

    // Returns true when a notification was handed to the desktop.
    bool requestEnded(download::RequestOutcome outcome, const std::string& text);

    // The platform's way to the desktop (app/linux or app/win).
    class Channel;

  private:
    QPointer<QWidget> m_window;
    QString m_appName;
    std::unique_ptr<Channel> m_channel;
};

}  // namespace ovelin::app
