// The "设置" dialog, offscreen, over a settings store in memory.
#include "app/settings_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>

#include "platform/fake/memory_settings_store.h"
#include "storage/settings_table.h"

namespace ovelin::app {
namespace {

// Each test gets a fresh in-memory store with a settings table and user settings built over it, so
// the store's contents and write count show only what the dialog itself saved.
class SettingsDialogTest : public ::testing::Test {
  protected:
    // Finds a control by its accessible name rather than its object name, so the tests address the
    // controls as assistive tools see them; the first match wins, and a miss is reported as a
    // non-fatal failure with a null result.
    template <typename Widget>
    Widget* control(SettingsDialog& dialog, const char* accessibleName) {
        for (Widget* widget : dialog.findChildren<Widget*>()) {
            if (widget->accessibleName() == QString::fromUtf8(accessibleName)) return widget;
        }
        ADD_FAILURE() << "no control " << accessibleName;
        return nullptr;
    }

    platform::MemorySettingsStore m_store;
    // Members are initialised in declaration order, so the store must be declared before the table
    // and the table before the settings built over it.
    storage::SettingsTable m_table{m_store};
    storage::UserSettings m_settings{m_table};
};

// A stored "500K" shows as 500 with the unit KiB/s, and accepting the dialog writes the typed
// values back through the user settings.
TEST_F(SettingsDialogTest, ShowsTheStoredSettingsAndStoresWhatIsTyped) {
    ASSERT_EQ(m_settings.set("speed-limit", "500K"), storage::UserSettings::Change::Done);
    SettingsDialog dialog(m_settings, QStringLiteral("/home/li/OSDownload"), true);
    dialog.show();
    EXPECT_EQ(control<QLabel>(dialog, "下载目录")->text(), QStringLiteral("/home/li/OSDownload"));
    EXPECT_EQ(control<QSpinBox>(dialog, "最大下载速度")->value(), 500);
    EXPECT_EQ(control<QComboBox>(dialog, "速度单位")->currentText(), QStringLiteral("KiB/s"));
    EXPECT_EQ(control<QSpinBox>(dialog, "每个服务器的连接数")->value(), 16);
    EXPECT_TRUE(control<QRadioButton>(dialog, "不使用代理")->isChecked());
    EXPECT_FALSE(control<QLineEdit>(dialog, "代理服务器地址")->isEnabled());

    control<QSpinBox>(dialog, "最大下载速度")->setValue(2);
    // Index 1 is the next unit up, so 2 there is stored as 2 × 1024 × 1024 = 2097152 bytes per
    // second, as checked below.
    control<QComboBox>(dialog, "速度单位")->setCurrentIndex(1);
    control<QSpinBox>(dialog, "每个服务器的连接数")->setValue(4);
    control<QRadioButton>(dialog, "手动设置代理")->click();
    EXPECT_TRUE(control<QLineEdit>(dialog, "代理服务器地址")->isEnabled());
    QTest::keyClicks(control<QLineEdit>(dialog, "代理服务器地址"), QStringLiteral("proxy.lan"));
    control<QSpinBox>(dialog, "代理服务器端口")->setValue(3128);
    QTest::keyClicks(control<QLineEdit>(dialog, "代理用户名"), QStringLiteral("li"));
    QTest::keyClicks(control<QLineEdit>(dialog, "代理密码"), QStringLiteral("s3cret"));
    QTest::keyClicks(control<QLineEdit>(dialog, "不使用代理的地址"), QStringLiteral("localhost,.lan"));
    control<QCheckBox>(dialog, "记住“下载后运行软件”的选择")->setChecked(true);
    // The accept step is what stores the values; before it, nothing has reached the settings.
    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_settings.speedLimit(), 2 * 1024 * 1024);
    EXPECT_EQ(m_settings.connections(), 4);
    // The stored proxy text carries the scheme, the user, the host and the port, but never the
    // password, which only the dialog hands out.
    EXPECT_EQ(m_settings.proxy().text(), "http://li@proxy.lan:3128");
    EXPECT_EQ(m_settings.noProxy(), "localhost,.lan");
    EXPECT_TRUE(m_settings.runAfterDownload().remembered);
    EXPECT_TRUE(m_settings.runAfterDownload().ticked);
    EXPECT_EQ(dialog.proxyPassword(), QStringLiteral("s3cret"));
    // The password is for this run: nothing stored holds it.
    for (const char* name : {"SpeedLimit", "Connections", "Proxy", "NoProxy"}) {
        // Each of the four stored values is searched for the password, and a missing value counts
        // as empty.
        EXPECT_EQ(m_store.read("SOFTWARE\\VekKwu", name).value_or("").find("s3cret"), std::string::npos);
    }
}

// The cases are an address with a space, an empty address, an address carrying its own port, and a
// bypass list with a space after its comma.
TEST_F(SettingsDialogTest, AProxyAddressThatDoesNotParseIsRefusedAndNothingIsStored) {
    const struct {
        const char* host;
        const char* bypass;
    } cases[] = {{"pro xy", ""}, {"", ""}, {"proxy.lan:1", ""}, {"proxy.lan", "a, b"}};
    for (const auto& c : cases) {
        // A new dialog is built for each case over the same store, so a write count of zero proves
        // that no case stored anything.
        SettingsDialog dialog(m_settings, QString(), false);
        dialog.show();
        control<QRadioButton>(dialog, "手动设置代理")->click();
        control<QLineEdit>(dialog, "代理服务器地址")->setText(QString::fromUtf8(c.host));
        control<QLineEdit>(dialog, "不使用代理的地址")->setText(QString::fromUtf8(c.bypass));
        dialog.accept();
        // A refused accept leaves the dialog open and fills the problem label instead of closing.
        EXPECT_TRUE(dialog.isVisible()) << c.host;
        EXPECT_FALSE(control<QLabel>(dialog, "设置的问题")->text().isEmpty()) << c.host;
        EXPECT_EQ(m_store.writeCount(), 0u) << c.host;
    }
}

// Every control has an accessible name and is reached with Tab from the first.
TEST_F(SettingsDialogTest, EveryControlIsNamedAndReachedWithTab) {
    SettingsDialog dialog(m_settings, QStringLiteral("/d"), false);
    dialog.show();
    // Making the dialog the active window gives it a focus widget on the offscreen platform, which
    // is where the Tab walk starts.
    QApplication::setActiveWindow(&dialog);
    // Choosing a manual proxy enables the proxy fields; the walk below skips disabled widgets, so
    // without this click they would not be reached.
    control<QRadioButton>(dialog, "手动设置代理")->click();
    QSet<QWidget*> reached;
    QWidget* first = dialog.focusWidget();
    ASSERT_NE(first, nullptr);
    QWidget* at = first;
    // The walk follows the focus chain for at most 100 steps, skipping widgets that are hidden,
    // disabled or refuse Tab focus, and it stops when the chain ends or wraps back to the first
    // widget.
    for (int i = 0; i < 100; ++i) {
        reached.insert(at);
        at = at->nextInFocusChain();
        while (at != nullptr && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)))
            at = at->nextInFocusChain();
        if (at == nullptr || at == first) break;
    }
    // The folder, its button, speed and unit, connections, the proxy choice, address, port, user,
    // password, bypass list, the tick, 确定 and 取消.
    EXPECT_GE(reached.size(), 15);
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QSpinBox*>(widget) || qobject_cast<QComboBox*>(widget);
        // Line edits and spin boxes hold their own child widgets, which are not separate controls.
        if (!control || qobject_cast<QLineEdit*>(widget->parentWidget()) ||
            qobject_cast<QSpinBox*>(widget->parentWidget()))
            continue;  // a spin box's own line edit
        // Controls other than buttons need an accessible name; a button may have its visible text
        // instead.
        EXPECT_FALSE(widget->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(widget) == nullptr)
            << widget->metaObject()->className();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty());
        }
        // Radio buttons of one group take Tab once: the group's checked one stands for them.
        if (qobject_cast<QRadioButton*>(widget) && !static_cast<QRadioButton*>(widget)->isChecked()) continue;
        EXPECT_TRUE(reached.contains(widget)) << widget->accessibleName().toStdString();
    }
}

}  // namespace
}  // namespace ovelin::app
