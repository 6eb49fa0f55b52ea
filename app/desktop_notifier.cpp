#include "app/desktop_notifier.h"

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

QString summaryOf(download::RequestOutcome outcome) {
    switch (outcome) {
        case download::RequestOutcome::Done:
            return QStringLiteral("下载完成");
        case download::RequestOutcome::Failed:
            return QStringLiteral("下载失败");
        case download::RequestOutcome::Cancelled:
            return QStringLiteral("下载已取消");
    }
    return {};
}

}  // namespace

DesktopNotifier::DesktopNotifier(QWidget* window, QString busAddress)
    : m_window(window), m_busAddress(std::move(busAddress)), m_appName(QStringLiteral("Ovelin软件商店")) {}

DesktopNotifier::~DesktopNotifier() {
    if (m_bus && !m_busAddress.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_bus->name());
    }
}

QDBusConnection* DesktopNotifier::bus() {
    if (!m_bus) {
        m_bus = std::make_unique<QDBusConnection>(
            m_busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(m_busAddress, QStringLiteral("ovelin-notifications")));
    }
    return m_bus->isConnected() ? m_bus.get() : nullptr;
}

bool DesktopNotifier::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    // The user who looks at the window sees its message; a closed window was left on purpose.
    if (!m_window || !m_window->isVisible() || m_window->isActiveWindow()) {
        return false;
    }
    QDBusConnection* connection = bus();
    if (connection == nullptr) {
        return false;
    }
    QString body = QString::fromStdString(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("net.ovelin.Store"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << m_appName << 0u << QStringLiteral("net.ovelin.Store") << summaryOf(outcome) << body
         << QStringList() << hints << -1;
    // Never waited for: the answer (or its absence) changes nothing.
    connection->asyncCall(call, kReplyTimeoutMs);
    return true;
}

}  // namespace ovelin::app
