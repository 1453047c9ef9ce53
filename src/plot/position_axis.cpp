#include "plot/position_axis.h"

#include "plot/trace_view.h"
#include "traces/trace_decoding.h"

namespace kestrune {

std::optional<PositionAxis> applyPositionAxis(TraceView& view, TraceState& traces,
                                              PositionCurves shown) {
  traces.posErrOn = shown.posErr;
  traces.posBakOn = shown.posBak;
  traces.posRefOn = shown.posRef;
  const auto axis = choosePositionAxis(shown.posErr, shown.posBak, shown.posRef, traces);
  if (axis) {
    traces.positionAxisSelector = axis->selector;
    view.title(Axis::Position)->setText(axis->caption);
  }
  // The relabelling goes back to level 0, so the arrays take the level-0 factors as well.
  scaleTraces(traces, traces.positionAxisSelector, scaleFactors(traces));
  view.relabel();
  if (!axis) {
    for (int i = 0; i < 11; ++i) view.label(Axis::Position, i)->setText("0");
  }
  view.drawTraces();
  return axis;
}

}  // namespace kestrune
