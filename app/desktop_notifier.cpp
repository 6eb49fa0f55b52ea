/*
 * Decides whether an ended download request warrants a desktop notification, and hands the summary
 * and body to the platform channel.
 */
#include "app/desktop_notifier.h"

#include "app/notification_channel.h"

namespace ovelin::app {

namespace {

// Maps each outcome to its summary line; the empty string after the switch covers values outside
// the enum.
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
    : m_window(window),
      m_appName(QStringLiteral("Ovelin软件商店")),
      m_channel(std::make_unique<Channel>(window, std::move(busAddress))) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::requestEnded(download::RequestOutcome outcome, const std::string& text) {
    // The user who looks at the window sees its message; a closed window was left on purpose.
    if (!m_window || !m_window->isVisible() || m_window->isActiveWindow()) {
        return false;
    }
    QString body = QString::fromStdString(text);
    // Windows line endings become single newlines before the body is sent.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return m_channel->send(m_appName, summaryOf(outcome), body);
}

}  // namespace ovelin::app
