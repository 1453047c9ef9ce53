/*
 * Turns columns of samples into CSV text: samplesCsv() builds the header and the rows, and takes
 * its cells from the two local helpers.
 */
#include "traces/samples_csv.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

QString csvField(QString text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
    return text;
  return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

namespace {

QString headerOf(const ExportColumn& c) {
  return csvField(c.unit.isEmpty() ? c.name : QStringLiteral("%1 (%2)").arg(c.name, c.unit));
}

QString fieldOf(const ExportColumn& c, size_t row) {
  // An empty field keeps the later columns in place when this one is short or holds NaN or
  // infinity.
  if (row >= c.values.size() || !std::isfinite(c.values[row])) return {};
  // A decimal point in every number: a reader never takes a column for whole numbers.
  return formatFixed(c.values[row], std::max(c.decimals, 1), '.');
}

}  // namespace

QString samplesCsv(const std::vector<ExportColumn>& columns) {
  QStringList header;
  // The longest column sets the row count, so columns of 3 and 5 values give 5 rows, the last two
  // with an empty field.
  size_t rows = 0;
  for (const ExportColumn& c : columns) {
    header << headerOf(c);
    rows = std::max(rows, c.values.size());
  }
  QString out = header.join(',') + '\n';
  for (size_t i = 0; i < rows; ++i) {
    QStringList fields;
    for (const ExportColumn& c : columns) fields << fieldOf(c, i);
    out += fields.join(',') + '\n';
  }
  return out;
}

}  // namespace kestrune
