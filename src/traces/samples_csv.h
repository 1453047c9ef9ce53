#pragma once
// The one CSV layout for samples, used by the tool's "Save Samples as CSV..." and by
// `kestrune-cli capture --csv`: a header line naming each column with its unit,
// "Time (ms),Current (A),Velocity (rpm),Position Error (pulses)", then one line per sample.
// Fields are separated by ',' and every number has '.' as its decimal point and at least one
// decimal, whatever the locale, so that every spreadsheet and script reads it the same.

#include <QString>
#include <vector>

namespace kestrune {

// One CSV column: "Current (A)" in the header, then the values with `decimals` decimals (at
// least one).
struct ExportColumn {
  QString name;
  QString unit;
  int decimals = 3;
  std::vector<double> values;
};

// A text as one CSV field: quoted, with its quotes doubled, when it holds a ',', a '"' or a
// line break.
QString csvField(QString text);

// A header line, then one line per sample, each ending in '\n'. A shorter column leaves its
// fields empty, and so does a value that is no number.
QString samplesCsv(const std::vector<ExportColumn>& columns);

}  // namespace kestrune
