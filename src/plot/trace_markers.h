#pragma once
// The two markers of the trace view, A and B: where they stand on the samples of what the view
// shows (the capture, or the Scope's spectrum), how they are drawn, and the readout line of the
// shown channels' values at them.

#include <QPainter>
#include <QSize>
#include <QString>
#include <vector>

#include "analysis/plot_markers.h"
#include "traces/trace_state.h"

namespace kestrune {

class CoveredPixels;

// What the markers stand on: the x axis of the view and the channels the readout lists.
struct MarkerSubject {
  MarkerAxis axis;
  std::vector<MarkerChannel> channels;
};

// The capture's time axis and its shown channels; on a spectrum, its bins and magnitudes.
MarkerSubject markerSubject(const TraceState& traces, bool spectrum);

inline const QColor kMarkerAColour{90, 200, 255};
inline const QColor kMarkerBColour{255, 200, 0};

// Each marker inside `view` as a vertical dashed line with its letter at the top, clipped to the
// plot's interior; a marker outside the view is not drawn. `covered`, when given, keeps what the
// markers cover.
void paintMarkers(QPainter& painter, QSize size, const PlotWindow& view, const MarkerAxis& axis,
                  const PlotMarkers& markers, CoveredPixels* covered = nullptr);

}  // namespace kestrune
