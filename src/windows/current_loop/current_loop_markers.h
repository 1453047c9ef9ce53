#pragma once
// The markers A and B on the Current Loop plot: Ctrl+click without movement drops one on the
// sample nearest the pointer (Ctrl+Shift for B), as on the tool's other plots; the left button's
// drag and plain click keep their zoom. The readout gives the current of the
// response, and of each ticked run drawn under it, at A and at B, the difference B - A, the time
// between them (with the sample period of the preferences) and its inverse.

#include <QChar>
#include <QPointF>
#include <QString>
#include <Qt>
#include <span>
#include <vector>

#include "analysis/plot_markers.h"

namespace kestrune {

// How far the pointer may move, in pixels, between press and release for a click.
inline constexpr double kClickSlopPixels = 4;
// True once the pointer has moved from `from` far enough for a drag.
bool isDrag(QPointF from, QPointF to);
// A click with Ctrl held drops a marker: B with Shift as well, otherwise A.
bool isMarkerClick(Qt::KeyboardModifiers modifiers);
Marker markerOf(Qt::KeyboardModifiers modifiers);

// The step response's time axis: x is the sample number, samples `samplePeriodMs` apart.
MarkerAxis stepMarkerAxis(double samplePeriodMs);

// A curve the readout reads: "Current" for the response, "Run 3" for a ticked run.
struct StepMarkerCurve {
  QString name;
  std::span<const float> samples;  // in amperes
};
std::vector<MarkerChannel> stepMarkerChannels(std::span<const StepMarkerCurve> curves);

// "A 1.20 ms  B 2.45 ms  Δt 1.25 ms (800 Hz) | Current A 0.512 A  B 0.998 A  Δ 0.486 A | ...";
// empty while no marker stands.
QString stepMarkerText(const PlotMarkers& markers, double samplePeriodMs,
                       std::span<const StepMarkerCurve> curves, QChar separator = '.');

}  // namespace kestrune
