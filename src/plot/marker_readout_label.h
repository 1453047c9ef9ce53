#pragma once
// The readout of the markers A and B under a plot. The line is broken into as many lines as the
// label's width needs, between its groups, so that none runs past the window's edge; the label
// never widens the window, and grows downwards (the plot gives way) when it needs more lines
// than it keeps room for.

#include <QLabel>
#include <QString>

namespace kestrune {

class MarkerReadoutLabel final : public QLabel {
 public:
  // `reservedLines` is the room kept even before the first marker, so the plot does not jump.
  explicit MarkerReadoutLabel(QWidget* parent = nullptr, int reservedLines = 1);

  void setReadout(const QString& readout);
  // The whole readout line, as the trace view gives it.
  const QString& readout() const { return readout_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void breakLines();

  QString readout_;
  int reservedLines_;
};

}  // namespace kestrune
