#pragma once
// Turning the capture words into engineering units, rebuilding the commanded position of the
// pulse-generator test, and filling the plot arrays.

#include <array>

#include "traces/trace_state.h"

namespace kestrune {

// rpm from pulses counted in one sample period (code × 0.5 ms).
float velocityRpmFromWord(int16_t word, float encoderResolution, int traceTimeCode);
// mA from 1.024 counts per milliampere.
float currentMaFromWord(int16_t word);

// Rebuilds posRef from the pulse-generator values (a trapezoidal move forward, a dwell, the
// same move back, a dwell) and posBak = posRef - posErr. posErr must already be decoded.
void reconstructPosition(TraceState& traces);

// Decodes the blocks the channel switches name from traces.captureWords, rebuilds the
// position reference, chooses every channel's scale and fills the plot arrays (selector 0).
// Callers pass three channels of 200 samples with posErr, velocity and current on.
void decodeCapture(TraceState& traces, int channelCount = 3, int samplesPerChannel = kSamples);

// Refills the five plot arrays from the decoded arrays; the position curves all use the
// factor of the position channel that `selector` names (0 error, 1 feedback, 2 reference).
void scaleTraces(TraceState& traces, int selector, const std::array<float, kChannels>& factors);

// The factors of the ChannelScale records (level 0).
std::array<float, kChannels> scaleFactors(const TraceState& traces);

}  // namespace kestrune
