#pragma once
// The run kept as the Position Mode window's reference: its samples in the channels' own units
// (mA, rpm, pulses), so that its curves are drawn on whatever axes the later captures bring,
// and the gains it ran with, for its label.

#include <QString>
#include <array>

#include "plot/trace_painter.h"
#include "traces/trace_state.h"
#include "windows/position_mode/position_mode_inputs.h"

namespace kestrune {

struct KeptRun {
  std::array<bool, kChannels> shown{};
  std::array<Samples, kChannels> values{};  // indexed by Channel, in the channel's unit
  QString gains;                            // "Kp 120  Kvff 80 ..." of Position Loop 1 and 2
};

// The shown channels of `traces` as they stand now, with the gains of the test they came from.
KeptRun keepRun(const TraceState& traces, const PositionBoxValues& test);

// The kept curves in the plot units of the axes `traces` is drawn on now: each channel with the
// factor the live curves of that channel are scaled by (the position channels all with the
// factor of the position axis).
ReferenceCurves referenceOn(const KeptRun& kept, const TraceState& traces);

// "Reference: Kp 120  Kvff 80 ...": the kept run's label.
QString referenceLabel(const KeptRun& kept);

}  // namespace kestrune
