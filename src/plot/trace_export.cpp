#include "plot/trace_export.h"

#include "common/numeric_text.h"
#include "traces/trace_channels.h"

namespace kestrune {

std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels) {
  return captureColumns(traces, channels);
}

std::vector<ExportColumn> spectrumColumns(const TraceState& traces) {
  const MarkerAxis axis = spectrumMarkerAxis(traces.traceTimeCode);
  const MarkerChannel magnitude = spectrumMarkerChannel(traces);
  ExportColumn frequency{"Frequency", "Hz", 3, {}};
  ExportColumn values{magnitude.name, magnitude.unit, 1, {}};
  for (int k = 0; k < axis.count; ++k) {
    frequency.values.push_back(k * axis.step);
    values.values.push_back(magnitude.samples[size_t(k)]);
  }
  return {frequency, values};
}

std::vector<std::pair<QString, QColor>> traceLegend(const TraceView& view,
                                                    const TraceState& traces) {
  std::vector<std::pair<QString, QColor>> legend;
  if (view.showsSpectrum()) return {{"Magnitude", kSpectrumColour}};
  for (const CurveStyle& s : view.curveStyles())
    if (traces.channelOn(s.channel)) legend.emplace_back(channelForm(s.channel).name, s.colour);
  return legend;
}

QString zoomedRangeText(TraceView& view, const TraceState& traces) {
  if (view.showsSpectrum() || view.zoom().level() == 0) return {};
  const ZoomLevel& level = view.zoom().current(traces);
  const double period = captureSamplePeriodMs(traces.traceTimeCode);
  return QStringLiteral("Zoomed to %1 ms - %2 ms")
      .arg(formatFixed(level.left * period, 0),
           formatFixed((level.left + level.width) * period, 0));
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
