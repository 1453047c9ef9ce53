#pragma once
// The user coordinate system of a plot, as the windows set it before each drawing pass: x in
// samples, y in the plot's own unit (plot units of the trace view, amperes of the current step).

namespace kestrune {

struct PlotPoint {
  double x = 0;
  double y = 0;
};

// x runs from left over width, y from top down by -height (height is negative, so values grow
// upwards on the screen).
struct PlotWindow {
  double left = 0, width = 1, top = 1, height = -1;
};

}  // namespace kestrune
