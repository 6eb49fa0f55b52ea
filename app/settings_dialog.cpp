/*
 * Builds the settings form from the stored UserSettings, keeps the proxy fields' enabled state in
 * step with the radio buttons, and on "确定" checks the form with readForm() before storing each
 * setting. A wrong field or a refused store shows the red problem label and keeps the dialog open;
 * only full success calls QDialog::accept(). The folder label only shows the folder: a change goes
 * out through chooseFolderRequested and comes back through setDownloadFolder().
 */
#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "storage/speed_limit.h"

namespace ovelin::app {
namespace {

// Speed limits are bytes per second; these turn the spin box value into bytes.
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * 1024;

// Sets the accessible name and returns the widget, so a widget is created and named in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setAccessibleName(QString::fromUtf8(name));
    return widget;
}

}  // namespace

SettingsDialog::SettingsDialog(storage::UserSettings& settings, const QString& downloadFolder,
                               bool runAfterTicked, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_runAfterTicked(runAfterTicked) {
    setWindowTitle(QStringLiteral("设置"));
    setObjectName(QStringLiteral("设置"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    // The download folder, changed with the chooser the menu's "设置下载目录" opens.
    auto* folderRow = new QHBoxLayout;
    // Selectable and focusable, so the path can be reached and copied from the keyboard.
    m_folder = named(new QLabel(downloadFolder, this), "下载目录");
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_folder->setFocusPolicy(Qt::StrongFocus);
    auto* choose = named(new QPushButton(QStringLiteral("更改…"), this), "更改下载目录");
    connect(choose, &QPushButton::clicked, this, &SettingsDialog::chooseFolderRequested);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    form->addRow(QStringLiteral("下载目录:"), folderRow);

    // The limit as the user thinks of it: KiB/s or MiB/s, whichever divides it.
    const std::int64_t limit = settings.speedLimit();
    auto* speedRow = new QHBoxLayout;
    m_speed = named(new QSpinBox(this), "最大下载速度");
    // The range is counted in KiB up to kMostSpeedLimit; 0 shows as "不限速".
    m_speed->setRange(0, static_cast<int>(storage::kMostSpeedLimit / kKiB));
    m_speed->setSpecialValueText(QStringLiteral("不限速"));
    m_speedUnit = named(new QComboBox(this), "速度单位");
    m_speedUnit->addItems({QStringLiteral("KiB/s"), QStringLiteral("MiB/s")});
    // 2097152 is an exact MiB multiple, so it shows as 2 MiB/s. 1000 is not, and is rounded up:
    // (1000 + 1023) / 1024 = 1 KiB/s, so a small nonzero limit never turns into 0 (no limit). A
    // limit of 0 stays 0 in KiB.
    const bool inMiB = limit > 0 && limit % kMiB == 0;
    m_speedUnit->setCurrentIndex(inMiB ? 1 : 0);
    m_speed->setValue(static_cast<int>(inMiB ? limit / kMiB : (limit + kKiB - 1) / kKiB));
    speedRow->addWidget(m_speed, 1);
    speedRow->addWidget(m_speedUnit);
    form->addRow(QStringLiteral("最大下载速度:"), speedRow);

    m_connections = named(new QSpinBox(this), "每个服务器的连接数");
    // Between 1 and 16 connections.
    m_connections->setRange(1, 16);
    m_connections->setValue(settings.connections());
    form->addRow(QStringLiteral("每个服务器的连接数:"), m_connections);

    auto* proxyBox = new QGroupBox(QStringLiteral("代理服务器"), this);
    auto* proxyLayout = new QFormLayout(proxyBox);
    m_noProxy = named(new QRadioButton(QStringLiteral("不使用代理"), proxyBox), "不使用代理");
    m_systemProxy = named(new QRadioButton(QStringLiteral("使用系统代理"), proxyBox), "使用系统代理");
    m_manualProxy = named(new QRadioButton(QStringLiteral("手动"), proxyBox), "手动设置代理");
    proxyLayout->addRow(m_noProxy);
    proxyLayout->addRow(m_systemProxy);
    proxyLayout->addRow(m_manualProxy);
    m_proxyHost = named(new QLineEdit(proxyBox), "代理服务器地址");
    m_proxyPort = named(new QSpinBox(proxyBox), "代理服务器端口");
    m_proxyPort->setRange(1, 65535);
    // The default port, kept unless a stored manual proxy replaces it.
    m_proxyPort->setValue(8080);
    m_proxyUser = named(new QLineEdit(proxyBox), "代理用户名");
    m_proxyPassword = named(new QLineEdit(proxyBox), "代理密码");
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    // The password field is never filled from the settings.
    m_proxyPassword->setPlaceholderText(QStringLiteral("不保存,本次运行有效"));
    m_bypass = named(new QLineEdit(proxyBox), "不使用代理的地址");
    m_bypass->setPlaceholderText(QStringLiteral("localhost,.example.org"));
    // The bypass list is loaded whatever the proxy kind.
    m_bypass->setText(QString::fromStdString(settings.noProxy()));
    proxyLayout->addRow(QStringLiteral("地址:"), m_proxyHost);
    proxyLayout->addRow(QStringLiteral("端口:"), m_proxyPort);
    proxyLayout->addRow(QStringLiteral("用户名:"), m_proxyUser);
    proxyLayout->addRow(QStringLiteral("密码:"), m_proxyPassword);
    proxyLayout->addRow(QStringLiteral("不使用代理的地址:"), m_bypass);
    layout->addWidget(proxyBox);
    const storage::ProxyChoice proxy = settings.proxy();
    // Only a manual proxy fills host, port and user.
    switch (proxy.kind) {
        case storage::ProxyChoice::Kind::None:
            m_noProxy->setChecked(true);
            break;
        case storage::ProxyChoice::Kind::System:
            m_systemProxy->setChecked(true);
            break;
        case storage::ProxyChoice::Kind::Manual:
            m_manualProxy->setChecked(true);
            m_proxyHost->setText(QString::fromStdString(proxy.host));
            m_proxyPort->setValue(proxy.port);
            m_proxyUser->setText(QString::fromStdString(proxy.user));
            break;
    }
    // Each switch toggles two buttons and so refreshes twice; both calls give the same result.
    for (QRadioButton* button : {m_noProxy, m_systemProxy, m_manualProxy})
        connect(button, &QRadioButton::toggled, this, &SettingsDialog::updateProxyFields);
    // Called once by hand, for the state loaded above.
    updateProxyFields();

    m_rememberRunAfter = named(new QCheckBox(QStringLiteral("记住“下载后运行软件”的选择"), this),
                               "记住“下载后运行软件”的选择");
    // Only the remembering is shown here; the tick itself comes in as runAfterTicked and is stored
    // next to it.
    m_rememberRunAfter->setChecked(settings.runAfterDownload().remembered);
    layout->addWidget(m_rememberRunAfter);

    m_problem = named(new QLabel(this), "设置的问题");
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    layout->addWidget(buttons);
}

QString SettingsDialog::proxyPassword() const {
    // A password counts only for a manual proxy with a user name; otherwise it is empty.
    return m_manualProxy->isChecked() && !m_proxyUser->text().isEmpty() ? m_proxyPassword->text() : QString();
}

void SettingsDialog::setDownloadFolder(const QString& folder) {
    m_folder->setText(folder);
}

void SettingsDialog::updateProxyFields() {
    const bool manual = m_manualProxy->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPassword})
        field->setEnabled(manual);
    // The bypass list applies to both the system and the manual proxy.
    m_bypass->setEnabled(!m_noProxy->isChecked());
}

bool SettingsDialog::readForm(std::int64_t& speedLimit, storage::ProxyChoice& proxy, QString& problem) const {
    // The spin box range is in KiB, so with MiB chosen the product can pass kMostSpeedLimit; here
    // that is caught. 5 in MiB gives 5 * 1048576 = 5242880.
    speedLimit =
        static_cast<std::int64_t>(m_speed->value()) * (m_speedUnit->currentIndex() == 1 ? kMiB : kKiB);
    if (speedLimit > storage::kMostSpeedLimit) {
        problem = QStringLiteral("最大下载速度不能超过 1024 MiB/s");
        return false;
    }
    if (m_noProxy->isChecked()) {
        proxy = {};
    } else if (m_systemProxy->isChecked()) {
        proxy = {storage::ProxyChoice::Kind::System, {}, 0, {}};
    } else {
        const QString user = m_proxyUser->text().trimmed();
        const std::string text = "http://" + (user.isEmpty() ? std::string() : user.toStdString() + "@") +
                                 m_proxyHost->text().trimmed().toStdString() + ":" +
                                 std::to_string(m_proxyPort->value());
        std::string why;
        const std::optional<storage::ProxyChoice> parsed = storage::ParseProxyChoice(text, &why);
        if (!parsed) {
            problem = QStringLiteral("代理服务器地址无效:") + QString::fromStdString(why);
            return false;
        }
        proxy = *parsed;
    }
    // The bypass list is checked in every mode, even while its field is disabled.
    if (!storage::IsNoProxyList(m_bypass->text().toStdString())) {
        problem = QStringLiteral("不使用代理的地址应以逗号分隔,不含空格");
        return false;
    }
    return true;
}

void SettingsDialog::accept() {
    std::int64_t speedLimit = 0;
    storage::ProxyChoice proxy;
    QString problem;
    if (!readForm(speedLimit, proxy, problem)) {
        m_problem->setText(problem);
        m_problem->show();
        return;
    }
    // The stores run in order and stop at the first refusal; settings stored before it stay
    // stored.
    const bool stored = m_settings.setSpeedLimit(speedLimit) &&
                        m_settings.setConnections(m_connections->value()) && m_settings.setProxy(proxy) &&
                        m_settings.setNoProxy(m_bypass->text().toStdString()) &&
                        m_settings.setRunAfterDownload({m_rememberRunAfter->isChecked(), m_runAfterTicked});
    if (!stored) {
        m_problem->setText(QStringLiteral("设置无法保存"));
        m_problem->show();
        return;
    }
    QDialog::accept();
}

}  // namespace ovelin::app
