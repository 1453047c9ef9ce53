#pragma once
// The ticked runs of the tuning history on the Position Mode plot: each in a faint colour of its
// own, drawn from its samples in the channels' units (mA, rpm, pulses) on whatever axes the live
// capture brings, and named in the plot's legend.

#include <QColor>
#include <QString>

#include "plot/trace_painter.h"
#include "state/tuning_history.h"
#include "traces/trace_state.h"

namespace kestrune {

// The colour a ticked run is drawn in on the dark screen, by its number: muted, so the live
// curves stand in front, and apart from the live curves' colours; a run keeps its colour while
// it stays ticked.
QColor positionRunColour(int run);

// The run's curves in the plot units of the axes `traces` is drawn on now: the channels the
// live plot shows, each with the factor the live curves of that channel are scaled by (the
// position channels all with the factor of the position axis).
ReferenceCurves keptRunCurves(const PositionModeRun& run, const TraceState& traces, QColor colour,
                              const QString& label);

}  // namespace kestrune
