/*
 * Computes the label texts of the plot's axes for the empty plot, a full capture, a zoomed view
 * and the spectrum. The trace axes are built as chains: a label's text is parsed back and the step
 * added, so the number of decimals affects the values and not just their look. Edge labels are set
 * directly where they must match the scale. The spectrum axes instead use multiples of one rounded
 * step.
 */
#include "traces/trace_axes.h"

#include <cmath>

#include "analysis/frequency_characteristic.h"
#include "common/numeric_text.h"

namespace kestrune {

double labelValue(const QString& text, QChar separator) {
  return leadingNumber(text, separator);
}

AxisLabels steppedLabels(double from, double step, int decimals, QChar sep) {
  AxisLabels l;
  l[0] = formatFixed(from, decimals, sep);
  // Rounding adds up along the chain: from 0 in steps of 33.4 without decimals the labels read 0,
  // 33, 66, 99, where exact sums would end at 100.
  for (int i = 1; i <= 10; ++i) l[i] = formatFixed(labelValue(l[i - 1], sep) + step, decimals, sep);
  return l;
}

AxisLabels verticalLabels(double fullScale, double division, int decimals, QChar sep) {
  AxisLabels l;
  l[0] = formatFixed(-fullScale, decimals, sep);
  bool zeroShown = false;
  for (int i = 1; i <= 9; ++i) {
    const double v = labelValue(l[i - 1], sep) + division;
    // With a full scale of 400 and a division of 80, -80 is not below one division, but the next
    // value, 0, is. The flag allows one such "0" per axis.
    if (!zeroShown && std::fabs(v) < std::fabs(division)) {
      l[i] = "0";
      zeroShown = true;
    } else {
      l[i] = formatFixed(v, decimals, sep);
    }
  }
  l[10] = formatFixed(fullScale, decimals, sep);
  return l;
}

namespace {

AxisLabels levelZeroTime(int traceTimeCode, QChar sep) {
  const double length = traceLengthMs(traceTimeCode);
  const double step = roundToPattern(static_cast<float>(length / 10), 2);
  AxisLabels l;
  l[0] = "0";
  for (int i = 1; i <= 9; ++i) l[i] = formatFixed(labelValue(l[i - 1], sep) + step, 0, sep);
  // Set from the length itself, so rounding in the nine steps before it cannot shift the end of
  // the axis.
  l[10] = formatFixed(length, 0, sep);
  return l;
}

// Going down from the value at the top edge, each label from the one above it.
AxisLabels downFromTop(double top, double division, int decimals, QChar sep) {
  // Index 10 is the top edge, so the chain runs backwards: 400 with a division of 80 gives 320 at
  // index 9 and -400 at index 0.
  AxisLabels l;
  l[10] = formatFixed(top, decimals, sep);
  for (int i = 9; i >= 0; --i) {
    const double v = labelValue(l[i + 1], sep) - division;
    l[i] = formatFixed(roundToPattern(static_cast<float>(v), decimals), decimals, sep);
  }
  return l;
}

}  // namespace

AxisTexts levelZeroLabels(const TraceState& t, int positionChannel, QChar sep) {
  AxisTexts a;
  const ChannelScale& c = t.scale[kCurrent];
  // The current scale is kept in thousandths of the amperes shown, hence the division by 1000 here
  // and in zoomedLabels().
  a.current = verticalLabels(c.fullScale / 1000.0, c.division / 1000.0, 3, sep);
  a.velocity = verticalLabels(t.scale[kVelocity].fullScale, t.scale[kVelocity].division, 0, sep);
  const ChannelScale& p = t.scale[positionChannel];
  a.position = verticalLabels(p.fullScale, p.division, 0, sep);
  a.time = levelZeroTime(t.traceTimeCode, sep);
  return a;
}

AxisTexts zoomedLabels(const ZoomLevel& level, int z, int traceTimeCode, int positionChannel,
                       QChar sep) {
  AxisTexts a;
  const ChannelScale& c = level.channel[kCurrent];
  const int currentDecimals = z <= 2 ? 3 : 5;
  a.current = downFromTop(c.fullScale / 1000.0, c.division / 1000.0, currentDecimals, sep);
  // Level 1 shows whole numbers and level 2 one decimal; z must be at least 1, or the count turns
  // negative.
  const int decimals = z - 1;
  const ChannelScale& v = level.channel[kVelocity];
  a.velocity = downFromTop(v.fullScale, v.division, decimals, sep);
  const ChannelScale& p = level.channel[positionChannel];
  a.position = downFromTop(p.fullScale, p.division, decimals, sep);
  // A step of `left` is worth half the trace time code in ms: left 40 at code 20 starts the axis
  // at 400.
  a.time[0] = formatFixed(roundHalfEven(level.left * 0.5 * traceTimeCode), 0, sep);
  for (int i = 1; i <= 10; ++i)
    a.time[i] =
        formatFixed(roundHalfEven(labelValue(a.time[i - 1], sep) + level.timeDivision), 0, sep);
  return a;
}

AxisTexts emptyPlotLabels(int currentDecimals, QChar sep) {
  AxisTexts a;
  a.current = steppedLabels(-2, 0.4, currentDecimals, sep);
  a.position = steppedLabels(-200, 40, 0, sep);
  a.velocity = steppedLabels(-400, 80, 0, sep);
  a.time = steppedLabels(0, 200, 0, sep);
  return a;
}

QString spectrumPeakText(int bin, float magnitude, int traceTimeCode, QChar separator) {
  return QStringLiteral("Peak %1 Hz: %2")
      .arg(formatFixed(binFrequency(bin, traceTimeCode), 1, separator),
           formatFixed(magnitude, 0, separator));
}

SpectrumLayout spectrumLayout(const std::array<float, kSpectrumBins>& magnitudes, int traceTimeCode,
                              QChar separator) {
  SpectrumLayout s;
  const float fs = samplingFrequency(traceTimeCode);
  const double fStep = roundHalfEven(fs / 2.0 / 10.0);
  const float peak = spectrumPeak(magnitudes);
  // Round the peak up to the next multiple of 50 by its last two digits.
  const QString digits = QString::number(static_cast<long long>(roundHalfEven(peak)));
  const int d = digits.right(2).toInt();
  // A peak of 1234 ends in 34, so 16 is added to reach 1250; yTop becomes 1270 and the energy step
  // 127. A peak of 1200 still gains 50, which leaves room above it.
  const float top = peak + static_cast<float>(d < 50 ? 50 - d : 100 - d);
  s.yTop = top + 20;
  const double eStep = roundHalfEven(s.yTop / 10.0);
  for (int i = 0; i <= 10; ++i) {
    s.frequency[i] = formatFixed(i * fStep, 0);
    s.energy[i] = formatFixed(i * eStep, 0);
  }
  s.peakBin = spectrumPeakBin(magnitudes);
  s.peakMagnitude = peak;
  // Without a sampling frequency, or on a flat spectrum, there is no peak to mark.
  if (fs > 0 && peak > 0) s.peakText = spectrumPeakText(s.peakBin, peak, traceTimeCode, separator);
  return s;
}

}  // namespace kestrune
