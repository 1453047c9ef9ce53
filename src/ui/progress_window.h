#pragma once
// The borderless bar that counts from 0 to 100 percent while the Position Mode window opens.
// Its one timer tick fills the bar in one go and closes the window.

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "ui/fill_bar.h"

namespace kestrune {

inline constexpr int kProgressSteps = 2500;

// The label for a bar value: value / 25 as a whole number, then "%".
QString progressLabel(int value);

class ProgressWindow final : public QWidget {
  Q_OBJECT
 public:
  // Placed from the screen quarters (pixels) of the start-up.
  ProgressWindow(int ScreenQuarterWidth, int ScreenQuarterHeight, QWidget* parent = nullptr);

  FillBar* bar() const { return bar_; }
  QLabel* label() const { return label_; }
  QTimer& timer() { return timer_; }

 public slots:
  void fill();

 private:
  FillBar* bar_;
  QLabel* label_;
  QTimer timer_;
};

}  // namespace kestrune
