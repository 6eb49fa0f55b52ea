/*
 * Publishes download progress and a count to the desktop launcher as a D-Bus "Update" signal on
 * the Unity LauncherEntry interface. The private State keeps the bus address and a connection that
 * show() opens on its first call: the session bus if the address is empty, otherwise a named
 * connection to that address, which the destructor disconnects.
 */
#include "app/taskbar_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace ovelin::app {

namespace {

// The launcher entry is named by the program's desktop file.
constexpr const char* kAppUri = "application://net.ovelin.Store.desktop";
constexpr const char* kPath = "/net/ovelin/Store/LauncherEntry";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

}  // namespace

struct TaskbarProgress::State {
    QString busAddress;
    std::unique_ptr<QDBusConnection> bus;  // connected on first use
};

TaskbarProgress::TaskbarProgress(QWidget*, QString busAddress)
    : m_state(std::make_unique<State>(State{std::move(busAddress), nullptr})) {}

TaskbarProgress::~TaskbarProgress() {
    // Only a connection made to a given address is closed; the session bus is left open.
    if (m_state->bus && !m_state->busAddress.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_state->bus->name());
    }
}

bool TaskbarProgress::show(std::optional<int> percent, int count) {
    std::unique_ptr<QDBusConnection>& bus = m_state->bus;
    if (!bus) {
        bus = std::make_unique<QDBusConnection>(
            m_state->busAddress.isEmpty()
                ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(m_state->busAddress,
                                                QStringLiteral("ovelin-launcher-entry")));
    }
    // A failed connection stays stored, so later calls return false without retrying.
    if (!bus->isConnected()) {
        return false;
    }
    QDBusMessage update = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
    QVariantMap properties;
    // A percentage becomes a fraction, so 40 is sent as 0.4; with no percentage, progress is 0 and
    // hidden.
    properties.insert(QStringLiteral("progress"), percent ? *percent / 100.0 : 0.0);
    properties.insert(QStringLiteral("progress-visible"), percent.has_value());
    properties.insert(QStringLiteral("count"), static_cast<qint64>(count));
    // A count of zero or less hides the badge.
    properties.insert(QStringLiteral("count-visible"), count > 0);
    update << QString::fromLatin1(kAppUri) << properties;
    return bus->send(update);
}

}  // namespace ovelin::app
