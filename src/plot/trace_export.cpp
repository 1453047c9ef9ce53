#include "plot/trace_export.h"

#include <algorithm>

namespace kestrune {

namespace {

struct ColumnForm {
  const char* name;
  const char* unit;
  int decimals;
  double scale;  // decoded unit -> exported unit
};

// Decimals enough for one step of each channel's capture word: a current count is about
// 1 mA, a velocity count a few rpm at the finest, a position error a whole pulse; the
// rebuilt reference (and the feedback from it) moves in hundredths of a pulse.
ColumnForm formOf(Channel c) {
  switch (c) {
    case kCurrent:
      return {"Current", "A", 4, 0.001};
    case kVelocity:
      return {"Velocity", "rpm", 3, 1};
    case kPosErr:
      return {"Position Error", "pulses", 0, 1};
    case kPosBak:
      return {"Position Feedback", "pulses", 2, 1};
    default:
      return {"Position Reference", "pulses", 2, 1};
  }
}

}  // namespace

std::vector<ExportColumn> traceColumns(const TraceState& traces,
                                       const std::vector<Channel>& channels) {
  const int samples = std::clamp(traces.samplesPerChannel, 0, kSamples);
  std::vector<ExportColumn> columns;
  ExportColumn time{"Time", "ms", 1, {}};
  for (int i = 0; i < samples; ++i) time.values.push_back(i * traces.traceTimeCode * 0.5);
  columns.push_back(std::move(time));
  for (Channel c : channels) {
    const ColumnForm form = formOf(c);
    ExportColumn column{form.name, form.unit, form.decimals, {}};
    const Samples& decoded = traces.decoded(c);
    for (int i = 0; i < samples; ++i) column.values.push_back(decoded[i] * form.scale);
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace kestrune
