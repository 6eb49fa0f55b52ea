#include "app/notification_channel.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace ovelin::app {

struct DesktopNotifier::Channel::State {
    QWidget* window;
    std::unique_ptr<QSystemTrayIcon> tray;  // made on the first notification
};

// There is no bus on Windows: the address is not used.
DesktopNotifier::Channel::Channel(QWidget* window, QString)
    : m_state(std::make_unique<State>(State{window, nullptr})) {}

DesktopNotifier::Channel::~Channel() = default;

// The program's icon appears in the notification area for as long as the program runs once it
// has had something to say, and its message shows as a balloon (a toast on Windows 10 and later).
bool DesktopNotifier::Channel::send(const QString& appName, const QString& summary, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    std::unique_ptr<QSystemTrayIcon>& tray = m_state->tray;
    QWidget* window = m_state->window;
    if (!tray) {
        tray = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        tray->setToolTip(appName);
        // A click on the message or the icon brings the window back.
        QObject::connect(tray.get(), &QSystemTrayIcon::messageClicked, window, [window] {
            window->showNormal();
            window->activateWindow();
        });
        QObject::connect(tray.get(), &QSystemTrayIcon::activated, window, [window] {
            window->showNormal();
            window->activateWindow();
        });
        tray->show();
    }
    tray->showMessage(summary, body, QSystemTrayIcon::Information);
    return true;
}

}  // namespace ovelin::app
