/*
 * Converts raw capture words to physical units, simulates the pulse generator to recover the
 * commanded position, and fills the plot arrays. decodeCapture runs the whole chain on one
 * TraceState: decode, reconstruct, choose scales, then scale into plot units. Each stage reads
 * what the one before it stored there, so the order is fixed.
 */
#include "traces/trace_decoding.h"

#include <cmath>

#include "common/numeric_text.h"
#include "traces/autoscale.h"

namespace kestrune {

// With 4000 pulses per revolution and code 10, the period is 5 ms and the divisor 20000, so a word
// of 20 gives 20 × 60000 / 20000 = 60 rpm.
float velocityRpmFromWord(int16_t word, float encoderResolution, int traceTimeCode) {
  // A resolution of 0 (a drive not yet configured) would make every velocity infinite.
  const float periodPulses = nonZero(encoderResolution * static_cast<float>(traceTimeCode) * 0.5f);
  return static_cast<float>(word) * 60000.0f / periodPulses;
}

float currentMaFromWord(int16_t word) {
  return static_cast<float>(word) / 1.024f;
}

namespace {

// The commanded motion as the drive's pulse generator produces it, stepped every 0.5 ms.
struct PulseModel {
  // The line at the top is filled by position in reconstructPosition, so its order matters: peak
  // velocity, velocity change per step, distance, dwell steps. Below, p is the position, v the
  // velocity, t the velocity aimed at, k the position where braking starts and j the dwell
  // counter.
  float V, A, D, W;
  int phase = 0;
  float p = 0, v = 0, t = 0, k = 0, j = 0;

  void step(int stored) {
    switch (phase) {
      case 0:  // waiting for the first samples to be recorded
        // Holds still until six samples are stored; with code 10 the move starts on step 61.
        if (stored <= 5) {
          v = 0;
        } else {
          v = A;
          t = V;
          phase = 1;
        }
        break;
      case 1:  // accelerating forward; a triangular move turns at half the distance
        if (D / 2 > p) {
          if (v >= t) {
            // Braking mirrors the acceleration: if 100 of 1000 pulses were spent speeding up, it
            // starts at 900.
            k = D - p;
            v = t;
            phase = 2;
          } else {
            v = v + A;
          }
        } else {
          v = v - A;
          phase = 3;
        }
        break;
      case 2:
        if (p >= k) phase = 3;
        break;
      case 3:
        // The test v < A stops the move before another subtraction could turn the velocity
        // negative.
        if (p >= D || v < A) {
          v = 0;
          j = 1;
          phase = 4;
        } else {
          v = v - A;
        }
        break;
      case 4:
        j = j + 1;
        v = 0;
        // With W = 3, j starts at 1 and passes W on the third step of this phase.
        if (j > W) phase = 5;
        break;
      case 5:
        v = v - A;
        t = -V;
        phase = 6;
        break;
      case 6:
        if (D / 2 >= p) {
          v = v + A;
          phase = 8;
        } else if (v > t) {
          v = v - A;
        } else {
          // On the way back p falls: full speed reached at 900 of 1000 gives k = 100, the same
          // braking distance as forward.
          k = D - p;
          v = t;
          phase = 7;
        }
        break;
      case 7:
        if (p <= k) phase = 8;
        break;
      case 8:
        if (p > 0 && v <= -A) {
          v = v + A;
        } else {
          v = 0;
          j = 1;
          phase = 9;
        }
        break;
      default:  // 9: dwell at the start, then the next move begins at once
        j = j + 1;
        v = 0;
        if (j > W) {
          // Starting again from exactly 0 drops what the stepwise braking left over, so the offset
          // does not add up over repeated moves.
          p = 0;
          phase = 0;
        }
        break;
    }
    // Velocity is in pulses per 50 ms and a step lasts 0.5 ms, a hundredth of that.
    p = p + v / 100.0f;
  }
};

float roundedWord(float v) {
  return static_cast<float>(roundHalfEven(v));
}

}  // namespace

void reconstructPosition(TraceState& tr) {
  const auto& g = tr.pulse;
  // The distance register pair holds 24 bits: the high word's upper byte is not used.
  const double high = std::fmod(roundHalfEven(g.distanceHigh), 256.0);
  // fmod keeps the sign, so a high word of -1 stays -1 and adding 256 makes it 255.
  const float distance =
      static_cast<float>((high < 0 ? high + 256 : high) * 65536.0 + roundHalfEven(g.distanceLow));
  PulseModel m{roundedWord(g.velocity), roundedWord(g.acceleration), distance, g.dwell};
  // A code of 0 would make the loop below run no steps and leave both position arrays unwritten.
  const int code = tr.traceTimeCode > 0 ? tr.traceTimeCode : 1;
  int stored = 0;
  int counter = 0;
  for (int step = 0; step < kSamples * code && stored < kSamples; ++step) {
    m.step(stored);
    // Only every code-th step is stored, which matches the sample period: with code 10, one step
    // in ten, or 5 ms.
    if (++counter == code) {
      counter = 0;
      tr.posRef[stored] = m.p;
      tr.posBak[stored] = m.p - tr.posErr[stored];
      ++stored;
    }
  }
}

void decodeCapture(TraceState& tr, int channelCount, int samplesPerChannel) {
  // A negative count means a full capture, not an empty one: -1 gives 200, while 0 stays 0 and
  // decodes nothing.
  const int n =
      samplesPerChannel > kSamples || samplesPerChannel < 0 ? kSamples : samplesPerChannel;
  tr.samplesPerChannel = n;
  // The blocks follow each other in the drive's fixed order: position error, velocity, current.
  const auto word = [&](int block, int i) {
    // Blocks are n words apart, not 200: with n = 100, velocity sample 5 is word 105. A block
    // beyond channelCount reads as 0.
    return block < channelCount ? tr.captureWords[static_cast<size_t>(block * n + i)] : int16_t{0};
  };
  // A channel that is switched off keeps the samples already in its array, as do the samples from
  // n upwards.
  for (int i = 0; i < n; ++i) {
    if (tr.posErrOn) tr.posErr[i] = static_cast<float>(word(0, i));
    if (tr.velocityOn)
      tr.velocityRpm[i] = velocityRpmFromWord(word(1, i), tr.encoderResolution, tr.traceTimeCode);
    if (tr.currentOn) tr.currentMa[i] = currentMaFromWord(word(2, i));
  }
  reconstructPosition(tr);
  tr.scale[kPosErr] = generalScale(tr.posErr);
  tr.scale[kPosBak] = generalScale(tr.posBak);
  tr.scale[kPosRef] = generalScale(tr.posRef);
  tr.scale[kVelocity] = generalScale(tr.velocityRpm);
  tr.scale[kCurrent] = currentScale(tr.currentMa);
  scaleTraces(tr, 0, scaleFactors(tr));
}

std::array<float, kChannels> scaleFactors(const TraceState& tr) {
  std::array<float, kChannels> f{};
  for (int c = 0; c < kChannels; ++c) f[c] = tr.scale[c].factor;
  return f;
}

void scaleTraces(TraceState& tr, int selector, const std::array<float, kChannels>& factors) {
  // Relies on error, feedback and reference being consecutive in Channel: selector 1 gives 2 + 1 =
  // kPosBak. Any selector outside 0 to 2 falls back to the error's factor.
  const int positionChannel = kPosErr + (selector >= 0 && selector <= 2 ? selector : 0);
  const float fp = factors[positionChannel];
  // The loop below fills indices 0 to 199 only, so this is what sets the extra point 200 to zero.
  for (auto& p : tr.plot) p.fill(0);
  for (int i = 0; i < kSamples; ++i) {
    tr.plot[kCurrent][i] = tr.currentMa[i] * factors[kCurrent];
    tr.plot[kVelocity][i] = tr.velocityRpm[i] * factors[kVelocity];
    tr.plot[kPosErr][i] = tr.posErr[i] * fp;
    tr.plot[kPosBak][i] = tr.posBak[i] * fp;
    tr.plot[kPosRef][i] = tr.posRef[i] * fp;
  }
}

}  // namespace kestrune
