/*
 * Shows a non-modal notice bar inside its parent window. showNotice replaces the text and the
 * action buttons, arms a one-shot timer and shows the bar. dismiss hides it and emits dismissed
 * only when it was visible, so the timer, a left click, Esc and the action buttons all close it
 * through one path without a second signal.
 */
#include "ui/notice_bar.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace ovelin::ui {

NoticeBar::NoticeBar(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(232, 244, 253));
    pal.setColor(QPalette::WindowText, QColor(56, 56, 56));
    setPalette(pal);
    setFocusPolicy(Qt::TabFocus);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 2, 6, 2);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_text, 1);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &NoticeBar::dismiss);
    hide();
}

void NoticeBar::showNotice(const QString& text, std::vector<Action> actions, int timeoutMs) {
    // deleteLater keeps each old button alive until control returns to the event loop, which
    // matters when showNotice is reached from inside one of those buttons' own click handlers.
    for (QPushButton* button : m_buttons) {
        button->deleteLater();
    }
    m_buttons.clear();
    m_text->setText(text);
    setAccessibleDescription(text);
    QWidget* previous = this;
    for (Action& action : actions) {
        auto* button = new QPushButton(action.text, this);
        button->setObjectName(action.objectName);
        button->setAccessibleName(action.text);
        button->setAutoDefault(false);
        m_layout->addWidget(button);
        // The callback is moved into the lambda, so each button owns its action; the bar closes
        // before the action runs, and a null action only closes it.
        connect(button, &QPushButton::clicked, this, [this, run = std::move(action.run)] {
            dismiss();
            if (run) run();
        });
        setTabOrder(previous, button);
        previous = button;
        m_buttons.push_back(button);
    }
    // Stopping first cancels the countdown of the previous notice; a timeoutMs of 0 or below
    // leaves the bar up until it is dismissed.
    m_timer->stop();
    if (timeoutMs > 0) {
        m_timer->start(timeoutMs);
    }
    show();
    raise();
    // Said once by a screen reader, without taking the keyboard from where the user works.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void NoticeBar::dismiss() {
    m_timer->stop();
    if (isVisible()) {
        hide();
        emit dismissed();
    }
}

void NoticeBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dismiss();
    }
    QFrame::mousePressEvent(event);
}

void NoticeBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace ovelin::ui
