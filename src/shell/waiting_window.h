#pragma once
// "Process in Progress": tells the engineer that a long exchange with the drive is running. Its
// dots move in the link's waits, which process window events.

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace kestrune {

class WaitingWindow final : public QWidget {
  Q_OBJECT
 public:
  // Placed at the screen quarter width (pixels) and 2000 twips down.
  WaitingWindow(const QString& caption, int ScreenQuarterWidth, QWidget* parent = nullptr);

  QString dots() const { return dots_->text(); }
  // "17 / 44" under the dots: how far a sequence of many exchanges has come.
  void setProgress(int done, int total);
  QString progress() const { return progress_->text(); }
  QTimer& timer() { return timer_; }

 public slots:
  void tick();

 private:
  QLabel* dots_;
  QLabel* progress_;
  QTimer timer_;
};

// The dot animation: one more dot each tick up to ten, then empty again.
QString nextDots(const QString& dots);

}  // namespace kestrune
