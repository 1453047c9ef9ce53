#pragma once
// The pulse-generator test of the Position Mode window without the window: the register values
// of the motion profile, the largest values that still fit a register word, and how long a run
// lasts.

#include <array>
#include <cstdint>

#include "state/app_state.h"
#include "windows/position_mode/position_mode_inputs.h"

namespace kestrune {

// Register values, in single precision as the drive's requests are built from them; each is
// rounded to a word only when its request goes out.
float velocityRegisterValue(float velocityRpm, float encoderResolution);           // register 22
float accelerationRegisterValue(float accelerationRps2, float encoderResolution);  // register 21
float distanceHighWord(float distancePulses);                                      // register 23
float distanceLowWord(float distancePulses);                                       // register 24
float dwellRegisterValue(float intervalMs);                                        // register 27

// True when the value rounds to a register word (0 to 65535).
bool fitsRegisterWord(float value);

// The largest whole velocity (rpm) and acceleration (r/s²) whose register value still fits a
// word at this resolution, at most 65535, and the largest distance (pulses) whose high word
// does. The input check refuses values above these, naming them in its message.
int largestVelocityRpm(float encoderResolution);
// The smallest whole velocity and acceleration whose register value is at least 1, at least 1
// itself: anything smaller reaches the drive as 0.
int smallestVelocityRpm(float encoderResolution);
int smallestAccelerationRps2(float encoderResolution);
int largestAccelerationRps2(float encoderResolution);
float largestDistancePulses();

// One write of the Start sequence's profile and capture set-up.
struct ProfileWrite {
  uint16_t reg;
  float value;
};
inline constexpr int kProfileWrites = 11;

// In the order the drive takes them: resolution (19), velocity (22), acceleration (21), distance
// high and low word (23, 24), dwell (27), repeats (25), trace time (26), capture channels (17),
// the arm of the first capture (20) and the start of the motion (9).
std::array<ProfileWrite, kProfileWrites> profileWrites(const PulseGeneratorSettings& pulse,
                                                       float repeats, float encoderResolution,
                                                       int traceTimeCode);

// How long the drive's run lasts, in ms: each move accelerates to the velocity, cruises and
// decelerates, then dwells the interval; a move there and back per repeat. Single precision,
// each intermediate rounded to a single, so that the run time comes out as the drive times the
// move.
float runTimeMs(const PulseGeneratorSettings& pulse, float repeats, float encoderResolution);

// What a written profile register means for the trace: the pulse-generator values the position
// reference is rebuilt from, the trace time, and the encoder resolution's settings entry.
void noteProfileWrite(TraceState& traces, SettingsImage& image, uint16_t reg, float value);
// A box of the move kept for the next opening once the drive has its register: the distance
// once both of its words are written.
void keepMoveBox(PulseGeneratorSettings& kept, uint16_t reg, const PulseGeneratorSettings& typed);

// The move of the pulse-generator boxes, and the run time of the boxes' move and repeats.
PulseGeneratorSettings pulseSettingsOf(const PositionBoxValues& boxes);
float runTimeMs(const PositionBoxValues& boxes, float encoderResolution);

}  // namespace kestrune
