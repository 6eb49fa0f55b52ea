#pragma once

#include <QLabel>

namespace ovelin::ui {

// The download page's progress bar: a grey track with a blue fill label placed at its left
// edge, whose width is the progress. Assistive tools read it as a progress bar whose value
// (0 to 100) follows the fill's width.
class ProgressTrack : public QLabel {
    Q_OBJECT
  public:
    explicit ProgressTrack(QWidget* parent = nullptr);

    QLabel* fill() const { return m_fill; }
    // The fill's width as a share of the track, 0 to 100 (a 1-pixel fill is the empty bar).
    int percent() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* m_fill;
    int m_reported = -1;
};

}  // namespace ovelin::ui
