// Desktop notifications on a private session bus (dbus-run-session) with a receiver that owns
// org.freedesktop.Notifications, as a notification daemon does.
#include "app/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <QVariantMap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/application.h"
#include "app/main_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "ui/notice_bar.h"

namespace ovelin::app {
namespace {

using download::RequestOutcome;

struct Received {
    QString appName;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
};

// Records every Notify call. When `answer` is false it never replies, like a hung daemon.
class NotificationReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    bool answer = true;
    std::vector<Received> received;
    std::vector<QDBusMessage> unanswered;

  public slots:
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int,
                const QDBusMessage& message) {
        received.push_back({appName, icon, summary, body, hints});
        if (!answer) {
            message.setDelayedReply(true);
            unanswered.push_back(message);
        }
        return static_cast<uint>(received.size());
    }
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

class DesktopNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-run-session gave no bus address";
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("notification-service")));
        ASSERT_TRUE(m_service->isConnected());
        ASSERT_TRUE(m_service->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_receiver,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.Notifications")));
        m_window.resize(200, 100);
        m_window.show();
        m_other.resize(100, 100);
        m_other.show();
    }
    void TearDown() override {
        m_service->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    }

    void activate(QWidget& widget) {
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget, 30000));
    }

    bool waitForNotifications(std::size_t count) {
        return QTest::qWaitFor([&] { return m_receiver.received.size() >= count; }, 30000);
    }

    PrivateSessionBus m_bus;
    std::unique_ptr<QDBusConnection> m_service;
    NotificationReceiver m_receiver;
    QWidget m_window;
    QWidget m_other;
};

TEST_F(DesktopNotifierTest, SentOnlyWhileTheWindowIsNotActive) {
    DesktopNotifier notifier(&m_window, m_bus.address());
    notifier.setApplicationName(QStringLiteral("测试商店"));

    activate(m_window);
    EXPECT_FALSE(notifier.requestEnded(RequestOutcome::Done, "Win 10 下载完成！"));

    activate(m_other);
    EXPECT_TRUE(notifier.requestEnded(RequestOutcome::Failed, "B 下载失败,请重试！\r\n可能原因:"));
    EXPECT_TRUE(notifier.requestEnded(RequestOutcome::Cancelled, "C"));
    ASSERT_TRUE(waitForNotifications(2));
    // Calls on one connection arrive in order: the one sent while active would have come first.
    ASSERT_EQ(m_receiver.received.size(), 2u);
    const Received& failed = m_receiver.received[0];
    EXPECT_EQ(failed.appName, QStringLiteral("测试商店"));
    EXPECT_EQ(failed.icon, QStringLiteral("net.ovelin.Store"));
    EXPECT_EQ(failed.summary, QStringLiteral("下载失败"));
    EXPECT_EQ(failed.body, QStringLiteral("B 下载失败,请重试！\n可能原因:"));
    EXPECT_EQ(failed.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("net.ovelin.Store"));
    EXPECT_EQ(m_receiver.received[1].summary, QStringLiteral("下载已取消"));

    // A window that was closed was left on purpose.
    m_window.hide();
    EXPECT_FALSE(notifier.requestEnded(RequestOutcome::Done, "D 下载完成！"));
}

TEST_F(DesktopNotifierTest, AServiceThatNeverAnswersHoldsNothingUp) {
    m_receiver.answer = false;
    DesktopNotifier notifier(&m_window, m_bus.address());
    activate(m_other);
    EXPECT_TRUE(notifier.requestEnded(RequestOutcome::Done, "A 下载完成！"));
    EXPECT_TRUE(notifier.requestEnded(RequestOutcome::Done, "B 下载完成！"));
    // Both arrive although the first is still waiting for its answer.
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(m_receiver.unanswered.size(), 2u);
    EXPECT_EQ(m_receiver.received[1].summary, QStringLiteral("下载完成"));
}

// The whole program: real downloads with aria2 from the local server, in the check list's mode, and
// the notifications they lead to.
TEST_F(DesktopNotifierTest, TheProgramTellsTheDesktopWhenARequestEndsUnseen) {
    testing::TempDir dir;
    testing::TestServer server(std::string(), {"small.bin:300K"});
    std::filesystem::create_directories(dir.file("program"));
    std::ofstream(dir.file("program/config.ini")) << "[Config]\nUIType=2\n";
    std::ofstream(dir.file("catalogue.ini"))
        << "[Config]\nstate=1\n[Type]\n1=工具\n[Good]\nType=工具\nSoftUrl=" << server.url("small.bin")
        << "\nFile=good.bin\n[Gone]\nType=工具\nSoftUrl=" << server.url("small.bin?status=404")
        << "\nFile=gone.bin\n";
    ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    ::setenv("XDG_DOWNLOAD_DIR", dir.file("Downloads").c_str(), 1);
    // Only the system drive, which is never probed: no drive of this machine is touched.
    std::ofstream(dir.file("mountinfo")) << "21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
    Application::Setup setup;
    setup.programDirectory = dir.file("program");
    setup.mountTable = dir.file("mountinfo");
    setup.sysRoot = dir.file("sys");
    setup.supply.catalogue = dir.file("catalogue.ini");
    setup.supply.title = "演示商店";
    setup.notificationBus = m_bus.address().toStdString();
    Application app(std::move(setup));
    app.start();
    MainWindow& window = app.window();
    QTreeWidget* list = window.checkList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.loading() && list->topLevelItemCount() == 2; }, 60000));
    app.state().DownloadDir.set(dir.file("downloads"));

    // Ticks only `entry`, starts the request and closes what it ends with: a message box, or the
    // notice in the window when the window is the active one.
    ui::NoticeBar& notice = *window.noticeBar();
    const auto download = [&](const QString& entry) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            item->setCheckState(0, item->text(1) == entry ? Qt::Checked : Qt::Unchecked);
        }
        notice.hide();
        window.findChild<QAbstractButton*>(QStringLiteral("图形按钮1"))->click();
        QMessageBox* box = nullptr;
        const bool ended = QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    box = qobject_cast<QMessageBox*>(widget);
                    if (box != nullptr && box->isVisible()) return true;
                }
                box = nullptr;
                return notice.isVisible();
            },
            120000);
        ASSERT_TRUE(ended) << "the request did not end";
        if (box != nullptr) box->close();
        notice.hide();
        QApplication::processEvents();
    };

    activate(m_other);
    download(QStringLiteral("Good"));
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(m_receiver.received[0].appName, QStringLiteral("演示商店"));
    EXPECT_EQ(m_receiver.received[0].summary, QStringLiteral("下载完成"));
    EXPECT_EQ(m_receiver.received[0].body, QStringLiteral("下载完成！"));

    // Watched: nothing goes out. The failure after it, unseen, is the next notification.
    activate(window);
    download(QStringLiteral("Good"));
    activate(m_other);
    download(QStringLiteral("Gone"));
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(m_receiver.received[1].summary, QStringLiteral("下载失败"));
    EXPECT_TRUE(m_receiver.received[1].body.startsWith(QStringLiteral("Gone 下载失败,请重试！\n")))
        << m_receiver.received[1].body.toStdString();
    EXPECT_EQ(m_receiver.received.size(), 2u);
}

TEST(DesktopNotifierWithoutBus, SendsNothing) {
    testing::TempDir dir;
    QWidget window;
    window.show();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
    // No bus listens at this address.
    DesktopNotifier notifier(&window,
                             QStringLiteral("unix:path=") + QString::fromStdString(dir.file("no-bus")));
    EXPECT_FALSE(notifier.requestEnded(RequestOutcome::Done, "A 下载完成！"));
    EXPECT_FALSE(notifier.requestEnded(RequestOutcome::Failed, "B"));
}

}  // namespace
}  // namespace ovelin::app

#include "desktop_notifier_test.moc"
