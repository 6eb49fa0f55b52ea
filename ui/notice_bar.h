#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace ovelin::ui {

// A message that needs no answer, shown as a bar inside the window instead of a modal box: it
// goes away by itself after some seconds, on a click on it, or with Esc, and may offer buttons
// ("打开", "打开所在目录") that act and close it.
class NoticeBar : public QFrame {
    Q_OBJECT
  public:
    struct Action {
        QString text;        // the button's caption, also its accessible name
        QString objectName;  // an English role name ("openFileButton")
        std::function<void()> run;
    };

    explicit NoticeBar(QWidget* parent = nullptr);

    // Replaces what the bar shows. `timeoutMs` 0 keeps it until it is closed.
    void showNotice(const QString& text, std::vector<Action> actions, int timeoutMs);
    void dismiss();

    QLabel* textLabel() const { return m_text; }
    // The buttons of the notice shown, in order.
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

  signals:
    void dismissed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_text = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<QPushButton*> m_buttons;
};

}  // namespace ovelin::ui
