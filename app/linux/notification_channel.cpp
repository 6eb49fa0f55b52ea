/*
 * Sends desktop notifications through the freedesktop Notifications service over D-Bus. A Channel
 * keeps an optional bus address and connects lazily on its first send: to the session bus when the
 * address is empty, otherwise through a private connection named "ovelin-notifications", which the
 * destructor closes. send returns false only when the bus is not connected; otherwise it fires
 * Notify without waiting and returns true.
 */
#include "app/notification_channel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace ovelin::app {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kReplyTimeoutMs = 5000;

}  // namespace

struct DesktopNotifier::Channel::State {
    QString busAddress;
    // Once created, the connection is kept even if it failed, so later sends return false without
    // trying again.
    std::unique_ptr<QDBusConnection> bus;  // connected on first use
};

DesktopNotifier::Channel::Channel(QWidget*, QString busAddress)
    : m_state(std::make_unique<State>(State{std::move(busAddress), nullptr})) {}

DesktopNotifier::Channel::~Channel() {
    // Only the named private connection is closed; the shared session bus is left to the rest of
    // the application.
    if (m_state->bus && !m_state->busAddress.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_state->bus->name());
    }
}

bool DesktopNotifier::Channel::send(const QString& appName, const QString& summary, const QString& body) {
    std::unique_ptr<QDBusConnection>& bus = m_state->bus;
    if (!bus) {
        bus = std::make_unique<QDBusConnection>(
            m_state->busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(m_state->busAddress, QStringLiteral("ovelin-notifications")));
    }
    if (!bus->isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("net.ovelin.Store"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << appName << 0u << QStringLiteral("net.ovelin.Store") << summary << body << QStringList() << hints
         << -1;
    // Never waited for: the answer (or its absence) changes nothing.
    bus->asyncCall(call, kReplyTimeoutMs);
    return true;
}

}  // namespace ovelin::app
