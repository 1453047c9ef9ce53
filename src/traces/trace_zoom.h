#pragma once
// The zoom stack of the trace view: a drag zooms into the rectangle one level deeper, a click
// goes back one level. The level values live in TraceState (shared by both windows); each
// window keeps only its own current level.

#include <QString>
#include <optional>

#include "common/plot_window.h"
#include "traces/trace_axes.h"
#include "traces/trace_state.h"

namespace kestrune {

class TraceZoom {
 public:
  static constexpr int kDeepest = kZoomLevels - 1;

  int level() const { return z_; }
  // Level 0 from the ChannelScale records; back to level 0.
  void reset(TraceState& traces);
  // A button release after a press at `from`: zooms in, goes back a level or, at the deepest
  // level, returns to the one above. Refills the plot arrays for the new level.
  void release(TraceState& traces, PlotPoint from, PlotPoint to, int selector);

  const ZoomLevel& current(const TraceState& traces) const { return traces.zoom[z_]; }
  PlotWindow window(const TraceState& traces) const;
  // The labels of the current level (level 0: those of the relabelling).
  AxisTexts labels(const TraceState& traces, int positionChannel, QChar separator = '.') const;
  // True when the drag is big enough to zoom (else it counts as a click).
  static bool isDrag(PlotPoint from, PlotPoint to);

 private:
  bool zoomIn(TraceState& traces, PlotPoint from, PlotPoint to);
  int z_ = 0;
};

// Which position curve gives the position axis, and the caption of its title (Label11).
struct PositionAxis {
  int selector = 0;  // 0 position error, 1 feedback, 2 reference
  QString caption;
};
// The combinations of two or three curves by their code: 10 P_Err and P_Bak, 12 P_Bak and
// P_Ref, 20 P_Err and P_Ref, 210 all three.
PositionAxis choose_label(int code, const TraceState& traces);
// For the position curves shown; nullopt when none is shown (the axis stays as it was).
std::optional<PositionAxis> choosePositionAxis(bool posErr, bool posBak, bool posRef,
                                               const TraceState& traces);

// The Position Mode window's readout of the values under the pointer.
struct CursorReadout {
  QString current, velocity, position, time;
};
CursorReadout cursorReadout(const ZoomLevel& level, int selector, int traceTimeCode, PlotPoint at,
                            QChar separator = '.');

}  // namespace kestrune
