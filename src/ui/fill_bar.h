#pragma once
// A progress bar drawn by the style like Qt's own, that paints only the part of itself its new
// value changed. Qt's bar repaints all of itself at every step it shows; the Position Mode
// opening fills its bar while the link waits for a reply, and those whole repaints held the
// exchange up for some fifteen milliseconds.

#include <QStyleOptionProgressBar>
#include <QWidget>

namespace kestrune {

class FillBar final : public QWidget {
 public:
  explicit FillBar(QWidget* parent = nullptr);

  void setRange(int minimum, int maximum);
  // Takes the value and, once the fill has grown or shrunk by a chunk of the style since it was
  // last painted (or reached either end), paints at once the strip between the two ends.
  void setValue(int value);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStyleOptionProgressBar option() const;
  // Where the fill ends for a value, in pixels from the start of the bar.
  int fillEnd(int value) const;

  int minimum_ = 0;
  int maximum_ = 100;
  int value_ = 0;
  int paintedEnd_ = 0;  // the end of the fill as last painted
};

}  // namespace kestrune
