#pragma once
// The numbers on the four axes of the trace view. Every label after the first is computed from
// the text of its neighbour, so display rounding carries along the axis as the engineer sees it.

#include <QChar>
#include <QString>
#include <array>

#include "traces/trace_state.h"

namespace kestrune {

using AxisLabels = std::array<QString, 11>;  // index 0 at the bottom (time: at the left)

struct AxisTexts {
  AxisLabels current;   // Label3, amperes
  AxisLabels time;      // Label4, ms
  AxisLabels velocity;  // Label6, rpm
  AxisLabels position;  // Label5, pulses
};

// from, from + step, ... each read back from the previous text (the labels of an empty plot).
AxisLabels steppedLabels(double from, double step, int decimals, QChar separator = '.');

// -fullScale .. +fullScale in steps of division; the first label closer to 0 than a step reads
// "0"; the top label is set directly.
AxisLabels verticalLabels(double fullScale, double division, int decimals, QChar separator = '.');

// The labels after a capture or a change of the shown curves (level 0).
AxisTexts levelZeroLabels(const TraceState& traces, int positionChannel, QChar separator = '.');

// The labels of zoom level z >= 1.
AxisTexts zoomedLabels(const ZoomLevel& level, int z, int traceTimeCode, int positionChannel,
                       QChar separator = '.');

// The labels before any capture, in the units of the opening window: current from -2 A in
// steps of 0.4 with `currentDecimals`, position ±200, velocity ±400, time 0..2000 ms.
AxisTexts emptyPlotLabels(int currentDecimals, QChar separator = '.');

// The axes of the frequency characteristic (Scope): the horizontal axis spans bins 0..xSpan,
// the vertical 0..yTop.
struct SpectrumLayout {
  float xSpan = 64.4f;
  float yTop = 0;
  AxisLabels frequency;  // Label4
  AxisLabels energy;     // Label3
  // The peak the axes are laid out from, marked on the plot: its bin, magnitude and the
  // marker's text (empty: nothing to mark).
  int peakBin = 2;
  float peakMagnitude = 0;
  QString peakText;
};
SpectrumLayout spectrumLayout(const std::array<float, kSpectrumBins>& magnitudes, int traceTimeCode,
                              QChar separator = '.');
// "Peak 12.5 Hz: 64000": the bin's frequency to 0.1 Hz and its magnitude as the energy axis
// counts it.
QString spectrumPeakText(int bin, float magnitude, int traceTimeCode, QChar separator = '.');

// The value of a label as the engineer reads it.
double labelValue(const QString& text, QChar separator = '.');

}  // namespace kestrune
