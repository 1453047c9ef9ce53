/*
 * Turns mouse drags on the trace plot into a stack of zoom levels and builds the axis and cursor
 * texts that go with them. reset must fill level 0 first, since each deeper level is derived from
 * the one above it. release then moves at most one level per gesture, with zoomIn computing the
 * deeper one, and passes the resulting factors to scaleTraces. The level records sit in the
 * caller's TraceState and only the index is kept here. The free functions at the end choose the
 * position axis and turn a plot point back into channel values.
 */
#include "traces/trace_zoom.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"
#include "traces/autoscale.h"
#include "traces/trace_decoding.h"

namespace kestrune {

namespace {

// Both division tables must stay in descending order, because walk stops at the first entry whose
// quotient exceeds the ratio.
constexpr double kTimeDivisions[] = {200, 190, 180, 170, 160, 150, 140, 130, 120,
                                     110, 100, 90,  80,  70,  60,  50,  40,  30,
                                     20,  10,  8,   6,   5,   4,   2,   1,   0.1};
constexpr double kCurrentDivisions[] = {
    3000, 2800, 2500, 2400, 2200, 2000, 1800, 1500, 1400, 1200, 1000, 800, 600, 500, 400, 250, 200,
    100,  80,   50,   40,   20,   10,   8,    5,    4,    2,    1,    0.8, 0.5, 0.4, 0.2, 0.1};

// Walks a table from its largest entry: the last entry whose `span / entry` stays within
// `ratio`, or the entry that meets it exactly. nullopt when even the smallest stays within.
// The ratio is a single rounded to a few decimals, so the quotient is compared as a single too:
// 33 / 20 must meet a ratio of 1.65 exactly.
template <size_t N>
std::optional<double> walk(const double (&table)[N], double span, float ratio) {
  for (size_t i = 0; i < N; ++i) {
    const float v = static_cast<float>(span / table[i]);
    // For a span of 500 and a ratio of 2.667, 200 gives 2.5 but 100 gives 5, so 200 is returned.
    // If the largest entry already exceeds the ratio, it is taken itself.
    if (v > ratio) return table[i == 0 ? 0 : i - 1];
    if (v == ratio) return table[i];
  }
  return std::nullopt;
}

std::array<float, kChannels> levelFactors(const ZoomLevel& l) {
  std::array<float, kChannels> f{};
  for (int c = 0; c < kChannels; ++c) f[c] = l.channel[c].factor;
  return f;
}

}  // namespace

void TraceZoom::reset(TraceState& t) {
  z_ = 0;
  ZoomLevel& l = t.zoom[0];
  l.left = 0;
  l.width = t.samplesPerChannel - 1;
  l.top = 400;
  // Negative because the height runs down from the top: the plot spans 400 to -400.
  l.height = -800;
  l.timeDivision = static_cast<float>(timeDivisionMs(t.traceTimeCode));
  l.channel = t.scale;
}

PlotWindow TraceZoom::window(const TraceState& t) const {
  const ZoomLevel& l = t.zoom[z_];
  // At level 0 a little room is left so that the last sample does not sit on the frame.
  return {double(l.left), z_ == 0 ? l.width + 1.4 : double(l.width), l.top, l.height};
}

// Both distances must be reached, so a purely horizontal drag counts as a click. The vertical
// minimum also keeps zoomIn from dividing by a zero height.
bool TraceZoom::isDrag(PlotPoint a, PlotPoint b) {
  return std::fabs(b.x - a.x) >= 5 && std::fabs(b.y - a.y) >= 0.005;
}

void TraceZoom::release(TraceState& t, PlotPoint from, PlotPoint to, int selector) {
  // Any release here, drag or click, steps back, so zoomIn runs only while there is a deeper level
  // to fill.
  if (z_ == kDeepest) {
    z_ = kDeepest - 1;
  } else {
    const ZoomLevel& l = t.zoom[z_];
    to.x = std::clamp(to.x, double(l.left), double(l.left + l.width));
    // With a negative height, top + height is the lower bound, which std::clamp needs first.
    to.y = std::clamp(to.y, double(l.top + l.height), double(l.top));
    if (!isDrag(from, to) || !zoomIn(t, from, to)) {
      if (z_ > 0) --z_;
    }
  }
  scaleTraces(t, selector, levelFactors(t.zoom[z_]));
}

bool TraceZoom::zoomIn(TraceState& t, PlotPoint from, PlotPoint to) {
  const ZoomLevel& prev = t.zoom[z_];
  ZoomLevel next = prev;

  // Horizontal: a tidy time division, and a width that ten of them fill.
  next.width = static_cast<int>(roundHalfEven(std::fabs(to.x - from.x)));
  next.left = static_cast<int>(roundHalfEven(std::min(from.x, to.x)));
  // Level 0 stores one less than the sample count: 1000 samples give a width of 999, and 1000
  // again here. At 100 per division the ratio is then 10.
  const double prevWidth = prev.width + (z_ == 0 ? 1 : 0);
  const float r = roundToPattern(static_cast<float>(prevWidth / prev.timeDivision), 5);
  // With a ratio of 10, a drag 333 wide gives 11.1 for 30, so 40 is chosen and the width grows to
  // 400.
  const double division = walk(kTimeDivisions, next.width, r).value_or(0.1);
  next.timeDivision = static_cast<float>(division);
  next.width = static_cast<int>(roundHalfEven(division * r));
  // A window running past the last sample keeps the previous horizontal range, while the vertical
  // zoom still goes ahead.
  if (next.left + next.width > t.samplesPerChannel - 1) {
    next.left = prev.left;
    next.width = prev.width;
    next.timeDivision = prev.timeDivision;
  }

  // Vertical: a tidy current division; every channel follows in proportion.
  const double newTop = roundHalfEven(std::max(from.y, to.y));
  const double h = std::fabs(to.y - from.y);
  const double prevSpan = -prev.height;
  const double prevDivision = nonZero(prev.channel[kCurrent].division);
  const float q = roundToPattern(static_cast<float>(prevSpan / h), 3);
  // A drag 300 high in a span of 800 at division 500 picks 200, so the height becomes -320.
  // Without a match the vertical values stay as copied from prev.
  if (auto c = walk(kCurrentDivisions, prevDivision, q)) {
    next.top = nonZero(static_cast<float>(newTop));
    next.height = static_cast<float>(-prevSpan * *c / prevDivision);
    const float oldTopValue = nonZero(prev.channel[kCurrent].fullScale);
    // The current at the new top, read with the old factor. If it falls from 100 to 50, the other
    // channels' full scales halve too.
    const float newTopValue = next.top / nonZero(prev.channel[kCurrent].factor);
    for (int ch = 0; ch < kChannels; ++ch) {
      ChannelScale& s = next.channel[ch];
      if (ch == kCurrent) {
        s.fullScale = newTopValue;
        s.division = static_cast<float>(*c);
      } else {
        s.fullScale = prev.channel[ch].fullScale * (newTopValue / oldTopValue);
        s.division = static_cast<float>(prev.channel[ch].division * *c / prevDivision);
      }
      s.factor = plotFactor(next.top, s.fullScale);
    }
  }
  ++z_;
  t.zoom[z_] = next;
  return true;
}

AxisTexts TraceZoom::labels(const TraceState& t, int positionChannel, QChar sep) const {
  if (z_ == 0) return levelZeroLabels(t, positionChannel, sep);
  return zoomedLabels(t.zoom[z_], z_, t.traceTimeCode, positionChannel, sep);
}

// Ties go to the error first, then the feedback. Codes without a case of their own, 210 included,
// compare all three.
PositionAxis choose_label(int code, const TraceState& t) {
  const float err = t.scale[kPosErr].fullScale;
  const float bak = t.scale[kPosBak].fullScale;
  const float ref = t.scale[kPosRef].fullScale;
  switch (code) {
    case 10:
      return err >= bak ? PositionAxis{0, "P_Err(P)"} : PositionAxis{1, "P_Bak(P)"};
    case 12:
      return bak >= ref ? PositionAxis{1, "P_Bak(P)"} : PositionAxis{2, "P_Ref(P)"};
    case 20:
      return err >= ref ? PositionAxis{0, " P_Err(P)"} : PositionAxis{2, "P_Ref(P)"};
    default:
      if (err >= bak && err >= ref) return {0, "P_Err(P)"};
      if (bak >= ref) return {1, "P_Bak(P)"};
      return {2, "P_Ref(P)"};
  }
}

std::optional<PositionAxis> choosePositionAxis(bool err, bool bak, bool ref, const TraceState& t) {
  const int shown = int(err) + int(bak) + int(ref);
  if (shown == 0) return std::nullopt;
  if (shown == 3) return choose_label(210, t);
  // Once err with bak is ruled out, bak can only be paired with ref, and a missing bak leaves err
  // with ref.
  if (shown == 2) return choose_label(err && bak ? 10 : (bak ? 12 : 20), t);
  if (err) return PositionAxis{0, "P_Err(P)"};
  if (bak) return PositionAxis{1, "P_Bak(P)"};
  return PositionAxis{2, "P_Ref(P)"};
}

CursorReadout cursorReadout(const ZoomLevel& l, int selector, int code, PlotPoint at, QChar sep) {
  static const char* const kPositionNames[] = {"P_Err:", "P_Bak:", "P_Ref:"};
  // A selector outside 0 to 2 reads the position error, which keeps the index inside
  // kPositionNames.
  const int s = selector >= 0 && selector <= 2 ? selector : 0;
  // Undoes the plot scaling: a y of 200 at factor 0.1 reads 2000, which the current line then
  // divides by 1000.
  const auto value = [&](int ch) { return at.y / nonZero(l.channel[ch].factor); };
  CursorReadout r;
  const float amps = roundToPattern(static_cast<float>(value(kCurrent) / 1000), 3);
  r.current = "Current:" + formatFixed(amps, 4, sep);
  r.velocity = "Velocity:" + formatFixed(value(kVelocity), 3, sep);
  r.position = kPositionNames[s] + formatFixed(value(kPosErr + s), 3, sep);
  r.time = "Time:" + formatFixed(at.x * 0.5 * code, 1, sep);
  return r;
}

}  // namespace kestrune
