#include "plot/trace_export.h"

#include "traces/trace_channels.h"

namespace kestrune {

std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels) {
  return captureColumns(traces, channels);
}

}  // namespace kestrune
