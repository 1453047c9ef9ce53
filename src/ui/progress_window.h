#pragma once
// The borderless bar that counts from 0 to 100 percent while the Position Mode window opens.
// Its one timer tick fills the bar in one go and closes the window.

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace kestrune {

inline constexpr int kProgressSteps = 2500;

// The label for a bar value: value / 25 as a whole number, then "%".
QString progressLabel(int value);

class ProgressWindow final : public QWidget {
  Q_OBJECT
 public:
  // Placed from the screen quarters (pixels) of the start-up.
  ProgressWindow(int ScreenQuarterWidth, int ScreenQuarterHeight, QWidget* parent = nullptr);

  QProgressBar* bar() const { return bar_; }
  QLabel* label() const { return label_; }
  QTimer& timer() { return timer_; }

 public slots:
  void fill();

 private:
  // The width by which the style's fill grows between two repaints of the bar.
  int chunkWidth() const;
  // The bar from `from` to `to`, painted where the two differ.
  void advanceBar(int from, int to, int chunk);

  QProgressBar* bar_;
  QLabel* label_;
  QTimer timer_;
};

}  // namespace kestrune
