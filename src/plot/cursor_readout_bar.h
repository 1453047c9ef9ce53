#pragma once
// The Position Mode window's status bar StatusBar1: the values under the pointer in four panels
// (current, velocity, the position curve of the axis, time), kept visible below the plot.

#include <QLabel>
#include <QStatusBar>
#include <array>

#include "traces/trace_zoom.h"

namespace kestrune {

class TraceView;

class CursorReadoutBar final : public QStatusBar {
 public:
  explicit CursorReadoutBar(QWidget* parent = nullptr);

  // Shows every readout the view reports from now on.
  void follow(TraceView* view);
  void showReadout(const CursorReadout& readout);
  // The text of panel 2, 4, 6 or 8; empty for any other panel.
  QString panelText(int panel) const;

 private:
  std::array<QLabel*, 4> panels_{};  // panels 2, 4, 6, 8
};

}  // namespace kestrune
