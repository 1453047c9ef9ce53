#pragma once
// One frame of the Current Loop window's plot: the oscilloscope-like background, the step
// response over the current view, the zero line and the test-current line.

#include <QColor>
#include <QImage>

#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_zoom.h"

namespace kestrune {

inline const QColor kStepResponseColour{28, 249, 105};
inline const QColor kStepReferenceColour{40, 110, 72};  // the kept response, faint
inline const QColor kZeroLineColour{255, 20, 255};
inline const QColor kTestCurrentLineColour{243, 81, 33};

struct StepPlot {
  const StepResponse* response = nullptr;   // nullptr: the background only
  const StepResponse* reference = nullptr;  // a kept earlier response, drawn under it
  StepView view;
  float testCurrent = 0;
  int lineWidth = 1;  // of the response, in pixels
};

// Paints into a 32-bit image (Format_RGB32) of the plot's size.
void paintStepResponse(QImage& image, const StepPlot& plot);

}  // namespace kestrune
