// The download progress on the launcher entry, on a private session bus (dbus-run-session) with a
// listener of com.canonical.Unity.LauncherEntry's "Update" signal, as a dock that shows it does.
// The Windows form (the taskbar button through ITaskbarList3) is not tested: Wine has no taskbar.
#include "app/taskbar_progress.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <QVariantMap>
#include <QWidget>
#include <vector>

namespace ovelin::app {
namespace {

struct Update {
    QString app;
    QVariantMap properties;
};

class LauncherEntryListener : public QObject {
    Q_OBJECT
  public:
    std::vector<Update> updates;

  public slots:
    void onUpdate(const QString& app, const QVariantMap& properties) { updates.push_back({app, properties}); }
};

// A session bus of the test's own: dbus-run-session runs a shell that prints the bus address and
// then waits for its standard input to close; closing it ends the shell and with it the bus.
class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        m_session.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
        if (!m_session.waitForStarted(10000)) return;
        while (!m_session.canReadLine() && m_session.waitForReadyRead(30000)) {
        }
        m_address = QString::fromUtf8(m_session.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        m_session.closeWriteChannel();
        if (!m_session.waitForFinished(30000)) m_session.kill();
        m_session.waitForFinished(30000);
    }
    const QString& address() const { return m_address; }

  private:
    QProcess m_session;
    QString m_address;
};

TEST(TaskbarProgressTest, TheLauncherEntryGetsThePercentAndTheCountThenIsCleared) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-run-session gave no bus address";
    QDBusConnection dock = QDBusConnection::connectToBus(bus.address(), QStringLiteral("dock"));
    ASSERT_TRUE(dock.isConnected());
    LauncherEntryListener listener;
    ASSERT_TRUE(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), &listener, SLOT(onUpdate(QString, QVariantMap))));
    QWidget window;
    {
        TaskbarProgress progress(&window, bus.address());
        ASSERT_TRUE(progress.show(42, 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() >= 1; }, 30000));
        ASSERT_TRUE(progress.show(std::nullopt, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() >= 2; }, 30000));
    }
    const Update& running = listener.updates[0];
    EXPECT_EQ(running.app, QStringLiteral("application://net.ovelin.Store.desktop"));
    EXPECT_DOUBLE_EQ(running.properties.value(QStringLiteral("progress")).toDouble(), 0.42);
    EXPECT_TRUE(running.properties.value(QStringLiteral("progress-visible")).toBool());
    EXPECT_EQ(running.properties.value(QStringLiteral("count")).toLongLong(), 3);
    EXPECT_TRUE(running.properties.value(QStringLiteral("count-visible")).toBool());
    const Update& cleared = listener.updates[1];
    EXPECT_FALSE(cleared.properties.value(QStringLiteral("progress-visible")).toBool());
    EXPECT_FALSE(cleared.properties.value(QStringLiteral("count-visible")).toBool());
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
}

// Without a bus the desktop cannot be told: the caller then shows the percent in the title.
TEST(TaskbarProgressTest, WithoutABusItSaysSo) {
    QWidget window;
    TaskbarProgress progress(&window, QStringLiteral("unix:path=/nonexistent/ovelin-no-bus"));
    EXPECT_FALSE(progress.show(42, 1));
}

}  // namespace
}  // namespace ovelin::app

#include "taskbar_progress_test.moc"
