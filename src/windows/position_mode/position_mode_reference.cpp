#include "windows/position_mode/position_mode_reference.h"

#include <cmath>

#include "common/numeric_text.h"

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

// The gains of both loops, in the order of the window's boxes.
constexpr std::pair<const char*, PositionBox> kLabelledGains[] = {
    {"Kp", PositionBox::Kp1},  {"Kvff", PositionBox::Kvff1}, {"Kd", PositionBox::Kd1},
    {"Vp", PositionBox::Vp1},  {"Vi", PositionBox::Vi1},     {"Kaff", PositionBox::Kaff1},
    {"Kp2", PositionBox::Kp2}, {"Ki2", PositionBox::Ki2},    {"Kd2", PositionBox::Kd2},
    {"Vp2", PositionBox::Vp2}, {"Vi2", PositionBox::Vi2}};

}  // namespace

KeptRun keepRun(const TraceState& t, const PositionBoxValues& test) {
  KeptRun kept;
  for (int c = 0; c < kChannels; ++c) {
    kept.shown[c] = t.channelOn(Channel(c));
    if (kept.shown[c]) kept.values[c] = valuesOf(t, c);
  }
  QStringList gains;
  for (const auto& [name, box] : kLabelledGains)
    gains << QString("%1 %2").arg(name, formatShortest(valueOf(test, box)));
  kept.gains = gains.join("  ");
  return kept;
}

ReferenceCurves referenceOn(const KeptRun& kept, const TraceState& t) {
  ReferenceCurves curves;
  for (int c = 0; c < kChannels; ++c) {
    curves.shown[c] = kept.shown[c];
    if (!kept.shown[c]) continue;
    // The position curves share one axis, scaled for the one it shows.
    const float factor = plotFactor(t, isPosition(c) ? positionAxisChannel(t) : c);
    for (int i = 0; i < kSamples; ++i) curves.plot[c][i] = kept.values[c][i] * factor;
  }
  return curves;
}

QString referenceLabel(const KeptRun& kept) {
  return "Reference: " + kept.gains;
}

}  // namespace kestrune
