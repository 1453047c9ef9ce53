/*
 * Turns the decoded samples of a TraceState into export columns and marker data. Names, units,
 * scales and decimals come from channelForm, and capture lengths from capturedSamples, so the time
 * column and the channel columns built for one capture have equally many rows. Export columns hold
 * their own scaled values, while marker channels hold spans into the TraceState, which must
 * outlive them.
 */
#include "traces/trace_channels.h"

#include <algorithm>

#include "analysis/frequency_characteristic.h"

namespace kestrune {

namespace {

// Bins of the spectrum the Scope plots: the mean up to half the sampling frequency.
constexpr int kShownBins = kFftPoints / 2 + 1;

// Keeps the count within the arrays, because span::first has undefined behaviour beyond the span's
// size: 250 becomes 200, and -3 becomes 0, an empty span.
int capturedSamples(const TraceState& traces) {
  return std::clamp(traces.samplesPerChannel, 0, kSamples);
}

std::span<const float> capturedPart(const TraceState& traces, Channel c) {
  return std::span<const float>(traces.decoded(c)).first(capturedSamples(traces));
}

}  // namespace

// A current count is about 1 mA, a velocity count a few rpm at the finest, a position error a
// whole pulse; the rebuilt reference (and the feedback from it) moves in hundredths of a pulse.
ChannelForm channelForm(Channel channel) {
  switch (channel) {
    case kCurrent:
      // One count is 1 / 1.024 = 0.977 mA, or 0.000977 A, so four decimals keep neighbouring
      // counts apart.
      return {"Current", "A", 0.001, 4, 2};
    case kVelocity:
      return {"Velocity", "rpm", 1, 3, 1};
    case kPosErr:
      return {"Position Error", "pulses", 1, 1, 0};
    case kPosBak:
      return {"Position Feedback", "pulses", 1, 2, 1};
    default:
      return {"Position Reference", "pulses", 1, 2, 1};
  }
}

std::vector<Channel> shownChannels(const TraceState& traces) {
  std::vector<Channel> shown;
  for (Channel c : {kCurrent, kVelocity, kPosErr, kPosBak, kPosRef})
    if (traces.channelOn(c)) shown.push_back(c);
  return shown;
}

ExportColumn timeColumn(int samples, double periodMs, int decimals) {
  ExportColumn time{"Time", "ms", decimals, {}};
  // Multiplying the index, not adding up the period, keeps rounding errors from growing along the
  // column.
  for (int i = 0; i < samples; ++i) time.values.push_back(i * periodMs);
  return time;
}

ExportColumn channelColumn(Channel channel, std::span<const float> decoded) {
  const ChannelForm form = channelForm(channel);
  ExportColumn column{form.name, form.unit, form.csvDecimals, {}};
  // A decoded 1500 mA leaves here as 1.5 A; the other channels have scale 1.
  for (float v : decoded) column.values.push_back(v * form.scale);
  return column;
}

std::vector<ExportColumn> captureColumns(const TraceState& traces,
                                         std::span<const Channel> channels) {
  std::vector<ExportColumn> columns{
      timeColumn(capturedSamples(traces), captureSamplePeriodMs(traces.traceTimeCode))};
  for (Channel c : channels) columns.push_back(channelColumn(c, capturedPart(traces, c)));
  return columns;
}

MarkerAxis captureMarkerAxis(const TraceState& traces) {
  return {MarkerAxis::Kind::Time, capturedSamples(traces),
          captureSamplePeriodMs(traces.traceTimeCode), 0, 1};
}

std::vector<MarkerChannel> captureMarkerChannels(const TraceState& traces,
                                                 std::span<const Channel> channels) {
  std::vector<MarkerChannel> out;
  for (Channel c : channels) {
    const ChannelForm form = channelForm(c);
    // The span shows the samples still in their decoded unit, so the scale travels with it for the
    // reader to apply.
    out.push_back(
        {form.name, form.unit, form.readoutDecimals, capturedPart(traces, c), form.scale});
  }
  return out;
}

MarkerAxis spectrumMarkerAxis(int traceTimeCode) {
  return {MarkerAxis::Kind::Frequency, kShownBins, binFrequency(1, traceTimeCode), 0, 1};
}

MarkerChannel spectrumMarkerChannel(const TraceState& traces) {
  return {"Magnitude", "", 0, std::span<const float>(traces.spectrumMagnitude).first(kShownBins),
          1};
}

}  // namespace kestrune
