#pragma once
// The Position Mode window's choice of the position axis: the axis on the far right follows the
// shown position curve with the largest full scale, and its title names that curve.

#include <optional>

#include "traces/trace_state.h"
#include "traces/trace_zoom.h"

namespace kestrune {

class TraceView;

// The ticked boxes "Position Error", "P_Bak" and "P_Ref".
struct PositionCurves {
  bool posErr = false;
  bool posBak = false;
  bool posRef = false;
};

// Sets the three position switches from `shown`, moves the position axis to the chosen curve
// (positionAxisSelector and the title Label11), refills the plot arrays for it, relabels at
// level 0 and draws. With no position curve shown the selector and the title stay as they were
// and every position label reads "0". `traces` is the TraceState the view draws. Returns the
// choice, nullopt when none is shown.
std::optional<PositionAxis> applyPositionAxis(TraceView& view, TraceState& traces,
                                              PositionCurves shown);

}  // namespace kestrune
