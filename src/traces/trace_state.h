#pragma once
// The trace data shared by the two capturing windows (Scope and Position Mode): the running
// trace time, the capture words, the decoded channels, their scales, the plot arrays and the
// zoom levels of the trace view.

#include <array>
#include <cstdint>

namespace kestrune {

constexpr int kSamples = 200;       // samples per channel in every capture
constexpr int kPlotPoints = 201;    // plot arrays have indices 0..200, 0..199 filled
constexpr int kCaptureWords = 600;  // three blocks of 200
constexpr int kZoomLevels = 15;     // levels 0..14
constexpr int kSpectrumBins = 128;

// A trace-time code counts the trace length in 100 ms; the view shows it in ten time divisions.
constexpr int traceLengthMs(int traceTimeCode) {
  return traceTimeCode * 100;
}
constexpr int timeDivisionMs(int traceTimeCode) {
  return traceLengthMs(traceTimeCode) / 10;
}

enum Channel { kCurrent = 0, kVelocity = 1, kPosErr = 2, kPosBak = 3, kPosRef = 4, kChannels = 5 };

struct ChannelScale {
  float fullScale = 0;  // the axis runs from -fullScale to +fullScale
  float division = 0;   // one of the ten divisions: fullScale / 5
  float factor = 0;     // channel unit -> plot units (+400 is the top edge)
};

// The values of one zoom level of the trace view. For a level, ChannelScale::fullScale is the
// channel's value at the top edge of the view.
struct ZoomLevel {
  int left = 0;            // first sample shown
  int width = 199;         // samples shown
  float top = 400;         // top edge in plot units
  float height = -800;     // negative: values grow upwards
  float timeDivision = 0;  // ms per division
  std::array<ChannelScale, kChannels> channel{};
};

// The pulse-generator values last written by the Position Mode window; the position reference
// of a capture is rebuilt from them.
struct PulseGeneratorValues {
  float velocity = 0;      // register 22, pulses per 50 ms
  float acceleration = 0;  // register 21
  float distanceHigh = 0;  // register 23
  float distanceLow = 0;   // register 24
  float dwell = 0;         // register 27, in 0.5 ms steps
};

using CaptureWords = std::array<int16_t, kCaptureWords>;
using Samples = std::array<float, kSamples>;
using PlotArray = std::array<float, kPlotPoints>;

struct TraceState {
  int traceTimeCode = 10;          // trace length in units of 100 ms
  float encoderResolution = 4000;  // pulses per motor revolution
  CaptureWords captureWords{};

  bool currentOn = true;
  bool velocityOn = true;
  bool posErrOn = true;
  bool posBakOn = false;
  bool posRefOn = false;

  int samplesPerChannel = kSamples;
  Samples currentMa{};
  Samples velocityRpm{};
  Samples posErr{};
  Samples posRef{};
  Samples posBak{};

  std::array<ChannelScale, kChannels> scale{};
  std::array<PlotArray, kChannels> plot{};  // indexed by Channel

  int positionAxisSelector = 0;  // 0 position error, 1 feedback, 2 reference
  PulseGeneratorValues pulse;

  std::array<ZoomLevel, kZoomLevels> zoom{};

  // Magnitudes of the last frequency characteristic of a velocity trace.
  std::array<float, kSpectrumBins> spectrumMagnitude{};

  bool channelOn(Channel c) const {
    switch (c) {
      case kCurrent:
        return currentOn;
      case kVelocity:
        return velocityOn;
      case kPosErr:
        return posErrOn;
      case kPosBak:
        return posBakOn;
      case kPosRef:
        return posRefOn;
      default:
        return false;
    }
  }
  const Samples& decoded(Channel c) const {
    switch (c) {
      case kCurrent:
        return currentMa;
      case kVelocity:
        return velocityRpm;
      case kPosErr:
        return posErr;
      case kPosBak:
        return posBak;
      default:
        return posRef;
    }
  }
  void clearDecoded() {
    currentMa.fill(0);
    velocityRpm.fill(0);
    posErr.fill(0);
    posRef.fill(0);
    posBak.fill(0);
  }
};

}  // namespace kestrune
