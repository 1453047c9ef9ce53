#pragma once
// Figures of a recorded step response an engineer reads at a glance: the 10-90 % rise time,
// the overshoot and the 2 % settling time, in samples of the recording.

#include <optional>
#include <span>

namespace kestrune {

struct StepFigures {
  double initial = 0;    // the value before the step: the first sample
  double final = 0;      // where the response ends: the mean of its last tenth
  double amplitude = 0;  // final - initial
  // Where the step begins: the last sample still within 2 % of the amplitude around the
  // initial value before the response leaves that band.
  int onset = 0;
  // From the first crossing of 10 % of the amplitude to the first crossing of 90 %, between
  // samples by linear interpolation; nullopt when the response never gets that far.
  std::optional<double> riseSamples;
  // How far the response goes beyond its final value, in % of the amplitude; 0 when it does not.
  double overshootPercent = 0;
  // From the onset until the response stays within 2 % of the amplitude around its final
  // value; nullopt when it is still outside at the last sample (it never settles).
  std::optional<double> settlingSamples;
};

// nullopt when the response has no step at all: it ends where it began, or it went far and came
// back near its start (more than five times further out than where it ends, as when the drive
// trips and cuts the current). Works for steps in either direction.
std::optional<StepFigures> stepFigures(std::span<const float> samples);

}  // namespace kestrune
