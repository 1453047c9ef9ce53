#pragma once
// Painting the traces on the oscilloscope-like plot area (background, grid and frame come from
// ui/plot_painter). Used by the trace view and the benchmark.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "plot/plot_painter.h"
#include "traces/trace_axes.h"
#include "traces/trace_state.h"
#include "traces/trace_zoom.h"

namespace kestrune {

struct CurveStyle {
  Channel channel;
  QColor colour;
};

inline const QColor kSpectrumColour{0, 208, 0};

// The curves of an earlier capture kept for comparison: the plot arrays of the channels that
// were shown then, as they were scaled then. Drawn in the dim versions of the live colours, or
// all in the kept run's own colour; a label names the run in the plot's legend.
struct ReferenceCurves {
  std::array<bool, kChannels> shown{};
  std::array<PlotArray, kChannels> plot{};
  std::optional<QColor> colour;
  QString label;
};
// The shown channels of `traces` as they stand now.
ReferenceCurves referenceOf(const TraceState& traces);
// A kept curve's colour: its live colour dimmed toward the plot's background, opaque so the
// curve is still written straight into the image.
QColor referenceColour(QColor live);

// The curves whose channel switch is on, in the order given: samples left .. left + width,
// clipped to the interior so that a zoomed curve never paints over the frame. `covered`, when
// given, keeps what the curves cover.
void paintTraces(QPainter& painter, QSize size, const TraceState& traces, const PlotWindow& window,
                 int left, int width, const std::vector<CurveStyle>& curves,
                 CoveredPixels* covered = nullptr);
// The kept curves of `reference` whose channel is among `curves`, in its order and in the dim
// versions of its colours (or its own); drawn before the live curves, they lie under them.
void paintReferenceTraces(QPainter& painter, QSize size, const ReferenceCurves& reference,
                          const PlotWindow& window, int left, int width,
                          const std::vector<CurveStyle>& curves, CoveredPixels* covered = nullptr);
// The legend of the labelled references in the plot's top right corner: a short stroke of each
// one's colour and its label, at most kLegendRows of them and then how many more there are.
// Nothing without a labelled reference. `covered`, when given, keeps what the legend covers.
void paintReferenceLegend(QPainter& painter, QSize size,
                          const std::vector<ReferenceCurves>& references,
                          CoveredPixels* covered = nullptr);
inline constexpr int kLegendRows = 6;
inline const QColor kLegendTextColour{200, 206, 212};
// Magnitudes of bins 0..65 over x 0..layout.xSpan and y 0..layout.yTop.
void paintSpectrum(QPainter& painter, QSize size, const std::array<float, kSpectrumBins>& mags,
                   const SpectrumLayout& layout);
// The peak bin of the spectrum: a marker on the curve, a faint line down to the frequency axis
// and layout.peakText beside it, kept inside the frame.
void paintSpectrumPeak(QPainter& painter, QSize size, const SpectrumLayout& layout);
inline const QColor kPeakMarkerColour{255, 220, 64};

}  // namespace kestrune
