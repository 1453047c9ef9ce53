#pragma once
// The last capture as columns for the CSV export, in engineering units: time in ms, current in
// A, velocity in rpm, positions in pulses.

#include <vector>

#include "plot/plot_export.h"
#include "traces/trace_state.h"

namespace kestrune {

// A time column (sample i at i × code × 0.5 ms), then one column per channel, in the order
// given, from the decoded arrays.
std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels);

}  // namespace kestrune
