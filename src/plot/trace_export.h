#pragma once
// The last capture as columns for the CSV export, in engineering units: time in ms, current in
// A, velocity in rpm, positions in pulses.

#include <vector>

#include "plot/plot_export.h"
#include "plot/trace_view.h"
#include "traces/trace_state.h"

namespace kestrune {

// A time column (sample i at i × code × 0.5 ms), then one column per channel, in the order
// given, from the decoded arrays.
std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels);

// The frequency characteristic as shown: "Frequency (Hz)" of bins 0 to 64 and their "Magnitude".
std::vector<ExportColumn> spectrumColumns(const TraceState& traces);
// The shown curves of the view with their colours, named as the samples' columns name them.
std::vector<std::pair<QString, QColor>> traceLegend(const TraceView& view,
                                                    const TraceState& traces);
// "Zoomed to 100 ms - 200 ms" while the view is zoomed; empty at level 0 and on a spectrum.
QString zoomedRangeText(TraceView& view, const TraceState& traces);

// "Clear Markers" and "Zoom Out" in the plot's context menu, each offered while it has
// something to do.
void offerViewCommands(PlotExporter& exporter, TraceView& view);

}  // namespace kestrune
