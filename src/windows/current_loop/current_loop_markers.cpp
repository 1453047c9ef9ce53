/*
 * Turns pointer movement and modifier keys into marker choices, and builds the readout text by
 * passing a time axis and one channel per curve to the shared marker functions.
 */
#include "windows/current_loop/current_loop_markers.h"

#include <cmath>

#include "windows/current_loop/current_loop_inputs.h"

namespace kestrune {

namespace {

constexpr int kAmpereDecimals = 3;  // a count of the response is 1/1024 A

}  // namespace

// Each axis is tested alone and strictly: a move of (4, 4) is still a click, (5, 0) a drag.
bool isDrag(QPointF from, QPointF to) {
  return std::abs(to.x() - from.x()) > kClickSlopPixels ||
         std::abs(to.y() - from.y()) > kClickSlopPixels;
}

bool isMarkerClick(Qt::KeyboardModifiers modifiers) {
  return modifiers & Qt::ControlModifier;
}

// Ctrl is not tested here, so a plain click also yields A unless isMarkerClick is asked first.
Marker markerOf(Qt::KeyboardModifiers modifiers) {
  return modifiers & Qt::ShiftModifier ? Marker::B : Marker::A;
}

// The length is kStepSamples even when a curve holds fewer samples.
MarkerAxis stepMarkerAxis(double samplePeriodMs) {
  return {MarkerAxis::Kind::Time, kStepSamples, samplePeriodMs, 0, 1};
}

std::vector<MarkerChannel> stepMarkerChannels(std::span<const StepMarkerCurve> curves) {
  std::vector<MarkerChannel> channels;
  for (const StepMarkerCurve& c : curves)
    channels.push_back({c.name, QStringLiteral("A"), kAmpereDecimals, c.samples, 1});
  return channels;
}

QString stepMarkerText(const PlotMarkers& markers, double samplePeriodMs,
                       std::span<const StepMarkerCurve> curves, QChar separator) {
  const std::vector<MarkerChannel> channels = stepMarkerChannels(curves);
  return markerReadoutText(markerReadout(stepMarkerAxis(samplePeriodMs), markers, channels),
                           separator);
}

}  // namespace kestrune
