#include "plot/trace_export.h"

#include "traces/trace_channels.h"

namespace kestrune {

std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels) {
  return captureColumns(traces, channels);
}

void offerViewCommands(PlotExporter& exporter, TraceView& view) {
  exporter.addMenuCommand(
      "Clear Markers", "clearMarkers", [&view] { view.clearMarkers(); },
      [&view] { return view.markers().a || view.markers().b; });
  exporter.addMenuCommand(
      "Zoom Out", "zoomOut", [&view] { view.zoomOut(); },
      [&view] { return view.zoom().level() > 0 && !view.showsSpectrum(); });
}

}  // namespace kestrune
