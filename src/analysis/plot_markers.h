#pragma once
// Two markers on a plot, A and B, each on one sample (a click drops A on the sample nearest
// the pointer, Shift+click drops B). From the shown channels' samples they give the value of
// each channel at A and at B with its unit, the difference B - A, and the time between them
// with the frequency it stands for; on a spectrum, the frequency and magnitude at each marker.
//
// Wiring: keep one PlotMarkers per plot. On a click, `nearestSample(axis, x)` with the
// pointer's x in the plot's data coordinates gives the sample to `drop` a marker on. Each
// redraw asks `markerX` where to draw each marker in the current view (nullopt: outside it,
// so it survives a zoom without being drawn), and `markerReadoutText` gives the readout line.
// The trace channels and the spectrum as marker channels: traces/trace_channels.h.

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/plot_window.h"

namespace kestrune {

// What the plot's x axis counts and where each sample sits on it.
struct MarkerAxis {
  enum class Kind {
    Time,       // samples `step` ms apart
    Frequency,  // bins of a spectrum, `step` Hz apart
  };
  Kind kind = Kind::Time;
  int count = 0;      // samples (or bins) that can carry a marker: 0 .. count - 1
  double step = 1;    // ms per sample, or Hz per bin
  double firstX = 0;  // the plot's x of sample 0
  double stepX = 1;   // the plot's x from one sample to the next
};

// One shown channel: its samples, and what the engineer reads them as.
struct MarkerChannel {
  QString name;  // "Current"
  QString unit;  // "A"; empty for a plain number (a spectrum's magnitude)
  int decimals = 2;
  std::span<const float> samples;  // one per sample of the axis
  double scale = 1;                // sample -> unit, e.g. 0.001 for mA shown in A
};

enum class Marker { A, B };

// The sample each marker stands on; none until it is dropped.
struct PlotMarkers {
  std::optional<int> a, b;

  void drop(Marker which, int sample) { (which == Marker::A ? a : b) = sample; }
  void clear() {
    a.reset();
    b.reset();
  }
};

// The sample nearest to the plot's x; nullopt when the axis has no samples or x is no number.
// A click beyond either end takes the sample at that end.
std::optional<int> nearestSample(const MarkerAxis& axis, double x);

// Where a marker is drawn: the plot's x of its sample while that lies within the view's left
// edge and left + width; nullopt outside the view, or for a sample the axis no longer has.
std::optional<double> markerX(const MarkerAxis& axis, int sample, const PlotWindow& view);

struct ChannelAtMarkers {
  QString name, unit;
  int decimals = 2;
  std::optional<double> atA, atB;  // in the channel's unit
  std::optional<double> delta;     // atB - atA, when both are there
};

struct MarkerReadout {
  MarkerAxis::Kind kind = MarkerAxis::Kind::Time;
  std::optional<double> a, b;   // where the markers stand: ms, or Hz on a spectrum
  std::optional<double> delta;  // b - a (Δt in ms, or Δf in Hz)
  // 1 / |Δt| in Hz, on a time axis with both markers apart; none when Δt is 0.
  std::optional<double> rateHz;
  std::vector<ChannelAtMarkers> channels;
};

// A marker on a sample the axis does not have (a shorter capture came in) counts as absent;
// so does a channel value that is no number.
MarkerReadout markerReadout(const MarkerAxis& axis, const PlotMarkers& markers,
                            std::span<const MarkerChannel> channels);

// "A 12.40 ms  B 15.85 ms  Δt 3.45 ms (290 Hz) | Current A 1.20 A  B 0.95 A  Δ −0.25 A";
// on a spectrum "A 12.5 Hz  B 25.0 Hz  Δf 12.5 Hz | Magnitude A 64000  B 1200  Δ −62800".
// Only what is there is shown; empty without markers. Negative numbers take the minus sign.
QString markerReadoutText(const MarkerReadout& readout, QChar separator = QChar('.'));

// The readout line broken into lines no wider than `width` as `advance` measures a text: its
// groups (where the markers stand, then each channel) side by side as far as they fit, a group
// wider than a line broken between its values; a value wider than a line keeps a line to itself.
// A width of 0 or less keeps the one line.
QStringList markerReadoutLines(const QString& readout, int width,
                               const std::function<int(const QString&)>& advance);

}  // namespace kestrune
