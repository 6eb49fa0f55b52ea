#pragma once

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QLabel;
class QMovie;

namespace ovelin::ui {

class PictureButton;

// The status panel that covers the entry views while the catalogue loads, when it failed and
// when a category is empty: a picture, a text and the retry button. The window gives each its
// layout name.
class StatusPanel : public QWidget {
    Q_OBJECT
  public:
    // NoMatch: a search found nothing; its text shows without a picture, as it is no fault.
    enum class State { Loading, Maintenance, Withdrawn, Failed, Empty, NoMatch, Hidden };
    // Full covers the category tree and the views; Right covers the views only.
    enum class Placement { Full, Right };

    explicit StatusPanel(QWidget* parent = nullptr);
    ~StatusPanel() override;

    void setPlacement(Placement placement);
    Placement placement() const { return m_placement; }
    // Hidden hides the panel; any other state shows it with its picture and text. The retry
    // button shows in the failed state only.
    void setState(State state);
    // Failed with a second line under its text naming the cause.
    void setFailed(const QString& cause);
    State state() const { return m_state; }

    static QString textOf(State state);

    QLabel* pictureBox() const { return m_picture; }
    QLabel* textLabel() const { return m_text; }
    PictureButton* retryButton() const { return m_retry; }

  signals:
    void retryClicked();
    // A left-button press on the panel itself (not on the retry button).
    void leftPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void showStill(const char* assetName);
    void showLoading();

    QLabel* m_picture;
    QLabel* m_text;
    PictureButton* m_retry;
    QByteArray m_loadingBytes;
    QBuffer* m_loadingBuffer = nullptr;
    QMovie* m_loadingMovie = nullptr;
    State m_state = State::Loading;
    Placement m_placement = Placement::Full;
};

}  // namespace ovelin::ui
