// Fuzz target: decoding a capture. Whatever words the drive sends and whatever trace time,
// encoder resolution and pulse-generator values stand, decoding gives finite numbers for the
// plot (a NaN or an infinity would wreck the trace view's drawing and autoscale).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/fuzz_check.h"
#include "traces/trace_decoding.h"

namespace {

// Little-endian 16-bit fields of the header.
uint16_t word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrune;
  constexpr size_t kHeader = 16;
  if (size < kHeader) return 0;
  TraceState tr;
  // Register words, as the drive and the windows' range-checked boxes give them.
  tr.traceTimeCode = data[0];
  tr.currentOn = data[1] & 1;
  tr.velocityOn = data[1] & 2;
  tr.posErrOn = data[1] & 4;
  const int channelCount = data[1] >> 6;  // 0..3
  const int samples = data[2] <= kSamples ? data[2] : kSamples;
  tr.encoderResolution = word(data + 4);
  tr.pulse.velocity = word(data + 6);
  tr.pulse.acceleration = word(data + 8);
  tr.pulse.distanceHigh = word(data + 10);
  tr.pulse.distanceLow = word(data + 12);
  tr.pulse.dwell = word(data + 14);
  const size_t words = std::min<size_t>((size - kHeader) / 2, kCaptureWords);
  for (size_t i = 0; i < words; ++i)
    tr.captureWords[i] = static_cast<int16_t>(word(data + kHeader + 2 * i));

  decodeCapture(tr, channelCount, samples);
  for (int c = 0; c < kChannels; ++c) {
    FUZZ_CHECK(std::isfinite(tr.scale[c].fullScale) && std::isfinite(tr.scale[c].factor));
    for (float v : tr.plot[c]) FUZZ_CHECK(std::isfinite(v));
  }
  scaleTraces(tr, data[3] % 3, scaleFactors(tr));
  for (int c = 0; c < kChannels; ++c)
    for (float v : tr.plot[c]) FUZZ_CHECK(std::isfinite(v));
  return 0;
}
