#include "windows/position_mode/position_mode_reference.h"

#include <cmath>

namespace kestrune {

namespace {

const Samples& valuesOf(const TraceState& t, int channel) {
  switch (channel) {
    case kCurrent:
      return t.currentMa;
    case kVelocity:
      return t.velocityRpm;
    case kPosBak:
      return t.posBak;
    case kPosRef:
      return t.posRef;
    default:
      return t.posErr;
  }
}

// The channel whose scale the position axis shows: error, feedback or reference.
int positionAxisChannel(const TraceState& t) {
  const int selector = t.positionAxisSelector;
  return kPosErr + (selector >= 0 && selector <= 2 ? selector : 0);
}

bool isPosition(int channel) {
  return channel == kPosErr || channel == kPosBak || channel == kPosRef;
}

// The factor the live curve of `channel` is plotted with now, at the zoom level shown: read off
// its largest sample, since the zoom and the position axis rescale the plot arrays in place.
float plotFactor(const TraceState& t, int channel) {
  const Samples& v = valuesOf(t, channel);
  int largest = 0;
  for (int i = 1; i < kSamples; ++i)
    if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
  if (v[largest] != 0) return t.plot[channel][largest] / v[largest];
  return t.scale[channel].factor;
}

}  // namespace

QColor positionRunColour(int run) {
  // Away from the live magenta, green and red, and dim beside them on the dark screen.
  static const QColor colours[] = {{96, 160, 220},  {214, 156, 72},  {150, 150, 160},
                                   {72, 184, 176},  {190, 170, 110}, {140, 120, 214},
                                   {200, 120, 110}, {120, 170, 120}};
  constexpr int count = static_cast<int>(std::size(colours));
  return colours[((run - 1) % count + count) % count];
}

ReferenceCurves keptRunCurves(const PositionModeRun& run, const TraceState& t, QColor colour,
                              const QString& label) {
  ReferenceCurves curves;
  curves.colour = colour;
  curves.label = label;
  for (int c = 0; c < kChannels; ++c) {
    curves.shown[c] = t.channelOn(Channel(c));
    if (!curves.shown[c]) continue;
    // The position curves share one axis, scaled for the one it shows.
    const float factor = plotFactor(t, isPosition(c) ? positionAxisChannel(t) : c);
    const Samples& values = run.decoded[static_cast<size_t>(c)];
    for (int i = 0; i < kSamples; ++i) curves.plot[c][i] = values[i] * factor;
  }
  return curves;
}

}  // namespace kestrune
