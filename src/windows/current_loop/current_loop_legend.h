#pragma once
// The legend of the Current Loop window's plot: a short stroke of each curve's colour and the
// gains it was recorded with, the response first, then the ticked runs of the history. Part of
// one frame of paintStepResponse, which keeps the legend's box from one frame to the next.

#include <QImage>
#include <QRect>
#include <QSize>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_painter.h"

namespace kestrune {

// Where the legend stands: in the screen's top right corner, where a step's curves seldom run;
// empty when there is nothing to name. At scale 1 its box is painted once for its rows and
// kept; the wider frame line of a larger scale reaches past the box, so it is drawn in place.
QRect placeStepLegend(QSize size, QImage::Format format, const StepPlot& plot,
                      StepFrameParts::Legend& kept);
// The legend in `frame` as placeStepLegend placed it, the pixels under it kept in `covered`.
void paintStepLegend(QImage& image, const QRect& frame, const StepPlot& plot,
                     const StepFrameParts::Legend& kept, CoveredPixels& covered);

}  // namespace kestrune
