#include "analysis/plot_markers.h"

#include <QStringList>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

namespace {

constexpr int kTimeDecimals = 2;       // "12.40 ms"
constexpr int kFrequencyDecimals = 1;  // "12.5 Hz", as the spectrum's peak is shown
const QString kMinus = QStringLiteral("\u2212");
const QString kGap = QStringLiteral("  ");        // between the values of a group
const QString kGroupGap = QStringLiteral(" | ");  // between the groups

// Checked at each use, because PlotMarkers::drop stores whatever int it is given.
bool onAxis(const MarkerAxis& axis, const std::optional<int>& sample) {
  return sample && *sample >= 0 && *sample < axis.count;
}

// Cannot collide with a real index, as onAxis admits only 0 and up.
constexpr int kAbsent = -1;

// The marker's sample, or kAbsent when it has none on this axis.
int sampleOnAxis(const MarkerAxis& axis, const std::optional<int>& marker) {
  return onAxis(axis, marker) ? *marker : kAbsent;
}

std::optional<double> valueAt(const MarkerChannel& c, int sample) {
  // A channel may hold fewer samples than the axis counts: with 80 samples, a marker on 90 has no
  // value here. No other negative index is caught, so pass only what sampleOnAxis returns.
  if (sample == kAbsent || sample >= static_cast<int>(c.samples.size())) return std::nullopt;
  const double v = c.samples[static_cast<size_t>(sample)] * c.scale;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Measured from sample 0 by step alone; firstX and stepX only place the sample on the plot.
std::optional<double> positionOf(const MarkerAxis& axis, int sample) {
  if (sample == kAbsent) return std::nullopt;
  return sample * axis.step;
}

std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

// A number as the readout shows it: the display pattern, and the minus sign a reader expects
// in a line of figures rather than a hyphen.
QString shown(double value, int decimals, QChar separator) {
  QString text = formatFixed(value, decimals, separator);
  // formatFixed already drops the sign of a rounded zero, so -0.001 with two decimals stays
  // "0.00".
  if (text.startsWith('-')) text.replace(0, 1, kMinus);
  return text;
}

QString withUnit(double value, int decimals, const QString& unit, QChar separator) {
  const QString number = shown(value, decimals, separator);
  return unit.isEmpty() ? number : number + ' ' + unit;
}

// Enough decimals to tell neighbouring rates apart, as 290 Hz, 28.6 Hz or 0.50 Hz.
int rateDecimals(double hz) {
  // The unrounded rate picks the case, so 9.996 shows as "10.00".
  return hz >= 100 ? 0 : hz >= 10 ? 1 : 2;
}

QString axisPart(const MarkerReadout& r, QChar sep) {
  const bool time = r.kind == MarkerAxis::Kind::Time;
  const int decimals = time ? kTimeDecimals : kFrequencyDecimals;
  const QString unit = time ? QStringLiteral("ms") : QStringLiteral("Hz");
  QStringList parts;
  if (r.a) parts << "A " + withUnit(*r.a, decimals, unit, sep);
  if (r.b) parts << "B " + withUnit(*r.b, decimals, unit, sep);
  if (r.delta) {
    QString d = (time ? QStringLiteral("Δt ") : QStringLiteral("Δf ")) +
                withUnit(*r.delta, decimals, unit, sep);
    if (r.rateHz) d += " (" + withUnit(*r.rateHz, rateDecimals(*r.rateHz), "Hz", sep) + ')';
    parts << d;
  }
  return parts.join(kGap);
}

QString channelPart(const ChannelAtMarkers& c, QChar sep) {
  QStringList parts;
  if (c.atA) parts << "A " + withUnit(*c.atA, c.decimals, c.unit, sep);
  if (c.atB) parts << "B " + withUnit(*c.atB, c.decimals, c.unit, sep);
  if (c.delta) parts << "Δ " + withUnit(*c.delta, c.decimals, c.unit, sep);
  // Without any value the name is left out too, and the caller drops the empty part.
  return parts.isEmpty() ? QString() : c.name + ' ' + parts.join(kGap);
}

}  // namespace

std::optional<int> nearestSample(const MarkerAxis& axis, double x) {
  if (axis.count <= 0 || axis.stepX == 0 || !std::isfinite(x)) return std::nullopt;
  const double index = std::round((x - axis.firstX) / axis.stepX);
  // Clamped while still a double, since casting a value beyond int's range is undefined. With
  // firstX 0 and stepX 0.5, x 3.3 gives 6.6 and so sample 7.
  if (index <= 0) return 0;
  if (index >= axis.count - 1) return axis.count - 1;
  return static_cast<int>(index);
}

std::optional<double> markerX(const MarkerAxis& axis, int sample, const PlotWindow& view) {
  if (!onAxis(axis, sample)) return std::nullopt;
  const double x = axis.firstX + sample * axis.stepX;
  // Ordering the edges lets a negative width work; both edges count as inside.
  const double lo = std::min(view.left, view.left + view.width);
  const double hi = std::max(view.left, view.left + view.width);
  if (x < lo || x > hi) return std::nullopt;
  return x;
}

MarkerReadout markerReadout(const MarkerAxis& axis, const PlotMarkers& markers,
                            std::span<const MarkerChannel> channels) {
  MarkerReadout r;
  r.kind = axis.kind;
  const int a = sampleOnAxis(axis, markers.a), b = sampleOnAxis(axis, markers.b);
  r.a = positionOf(axis, a);
  r.b = positionOf(axis, b);
  r.delta = difference(r.a, r.b);
  // Delta is in ms, hence 1000: 3.45 ms gives 289.9 Hz. The absolute value keeps the rate positive
  // when B stands before A.
  if (axis.kind == MarkerAxis::Kind::Time && r.delta && *r.delta != 0)
    r.rateHz = 1000.0 / std::fabs(*r.delta);
  for (const MarkerChannel& c : channels) {
    // The delta starts empty because it needs both values, which this line has just read.
    ChannelAtMarkers at{c.name, c.unit, c.decimals, valueAt(c, a), valueAt(c, b), {}};
    at.delta = difference(at.atA, at.atB);
    r.channels.push_back(at);
  }
  return r;
}

QString markerReadoutText(const MarkerReadout& readout, QChar separator) {
  QStringList groups;
  if (const QString axis = axisPart(readout, separator); !axis.isEmpty()) groups << axis;
  for (const ChannelAtMarkers& c : readout.channels)
    if (const QString part = channelPart(c, separator); !part.isEmpty()) groups << part;
  return groups.join(kGroupGap);
}

QStringList markerReadoutLines(const QString& readout, int width,
                               const std::function<int(const QString&)>& advance) {
  if (readout.isEmpty()) return {};
  if (width <= 0) return {readout};
  // The pieces in order, each with what stands before it when it shares a line.
  std::vector<std::pair<QString, QString>> pieces;
  for (const QString& group : readout.split(kGroupGap)) {
    if (advance(group) <= width) {
      pieces.emplace_back(group, kGroupGap);
      continue;
    }
    const QStringList values = group.split(kGap);
    for (qsizetype i = 0; i < values.size(); ++i)
      pieces.emplace_back(values[i], i == 0 ? kGroupGap : kGap);
  }
  QStringList lines;
  QString line;
  for (const auto& [piece, before] : pieces) {
    if (line.isEmpty()) {
      line = piece;
    } else if (advance(line + before + piece) <= width) {
      line += before + piece;
    } else {
      lines << line;
      line = piece;
    }
  }
  lines << line;
  return lines;
}

}  // namespace kestrune
