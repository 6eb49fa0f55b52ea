#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "app/desktop_notifier.h"

namespace ovelin::app {

// One notification to the desktop, the platform's way; implemented in app/linux (D-Bus) or
// app/win (the notification area).
class DesktopNotifier::Channel {
  public:
    Channel(QWidget* window, QString busAddress);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // True when the notification was handed over.
    bool send(const QString& appName, const QString& summary, const QString& body);

  private:
    struct State;  // the platform's own
    std::unique_ptr<State> m_state;
};

}  // namespace ovelin::app
