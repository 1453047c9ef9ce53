#pragma once
// The captured channels as the engineer reads them: name, unit and the decimals each shows,
// from which the samples CSV (the tool's export and `kestrune-cli capture --csv` alike) and the
// plot markers take their columns and readouts.

#include <span>
#include <vector>

#include "analysis/plot_markers.h"
#include "traces/samples_csv.h"
#include "traces/trace_state.h"

namespace kestrune {

struct ChannelForm {
  const char* name;     // "Current"
  const char* unit;     // "A"
  double scale;         // decoded unit -> shown unit (mA -> A)
  int csvDecimals;      // enough for one step of the channel's capture word
  int readoutDecimals;  // what a marker readout shows
};
ChannelForm channelForm(Channel channel);

// Sample i of a capture lies i × code × 0.5 ms after its start.
constexpr double captureSamplePeriodMs(int traceTimeCode) {
  return traceTimeCode * 0.5;
}

// The shown channels: current, velocity, then the position curves, as the exports list them.
std::vector<Channel> shownChannels(const TraceState& traces);

// "Time (ms)": `samples` values `periodMs` apart.
ExportColumn timeColumn(int samples, double periodMs, int decimals = 1);
// One channel's decoded samples in its shown unit.
ExportColumn channelColumn(Channel channel, std::span<const float> decoded);
// The time column of the capture, then the given channels in the order given.
std::vector<ExportColumn> captureColumns(const TraceState& traces,
                                         std::span<const Channel> channels);

// The capture's time axis for the markers: x is the sample index, as the trace view draws.
MarkerAxis captureMarkerAxis(const TraceState& traces);
// The given channels' decoded samples; they point into `traces`.
std::vector<MarkerChannel> captureMarkerChannels(const TraceState& traces,
                                                 std::span<const Channel> channels);
// The frequency characteristic's bins 0 to 64 (up to half the sampling frequency), x the bin as
// the Scope draws it, and their magnitudes, pointing into `traces`.
MarkerAxis spectrumMarkerAxis(int traceTimeCode);
MarkerChannel spectrumMarkerChannel(const TraceState& traces);

}  // namespace kestrune
