#pragma once
// The KD440's registers as this tool uses them. The configuration registers of the parameter
// table (0..58, 238..252) are listed with the table itself in settings/parameter_table.

#include <cstdint>

namespace kestrune::reg {

constexpr uint8_t kFunctionRead = 3;
constexpr uint8_t kFunctionWrite = 6;

constexpr uint16_t kCurrentKp = 0;           // current-loop proportional gain
constexpr uint16_t kCurrentKi = 1;           // current-loop integral gain
constexpr uint16_t kCurrentStepTest = 2;     // 1 runs the step test and records it, 0 ends it
constexpr uint16_t kTestCurrent = 4;         // test current in 1/1024 A
constexpr uint16_t kMotionCommand = 9;       // 2 starts the pulse-generator run, 0 stops motion
constexpr uint16_t kStoreToEeprom = 12;      // write 1: store working settings permanently
constexpr uint16_t kCaptureChannels = 17;    // write 145: position error, velocity, current
constexpr uint16_t kEncoderResolution = 19;  // pulses per motor revolution
constexpr uint16_t kCaptureArm = 20;         // write the samples per channel (200) to arm
constexpr uint16_t kPulseAcceleration = 21;
constexpr uint16_t kPulseVelocity = 22;
constexpr uint16_t kPulseDistanceHigh = 23;
constexpr uint16_t kPulseDistanceLow = 24;
constexpr uint16_t kPulseRepeats = 25;
constexpr uint16_t kTraceTimeCode = 26;  // trace length in units of 100 ms
constexpr uint16_t kPulseDwell = 27;     // dwell in 0.5 ms steps
constexpr uint16_t kCaptureStatus = 28;  // reads 1 when the capture is complete
constexpr uint16_t kIdentification1 = 253;
constexpr uint16_t kIdentification2 = 254;
constexpr uint16_t kFlags = 255;          // the flags word
constexpr uint16_t kCaptureBuffer = 256;  // 600 words: position error, velocity, current
constexpr uint16_t kCaptureBufferEnd = 855;

constexpr uint16_t kCaptureChannelSelection = 145;
constexpr uint16_t kSamplesPerChannel = 200;
constexpr uint16_t kMotionStart = 2;
constexpr uint16_t kMotionStop = 0;

// Bits of the flags word.
constexpr uint16_t kFlagPulseMode = 0x01;
constexpr uint16_t kFlagActiveEdge = 0x02;
constexpr uint16_t kFlagDirection = 0x04;
constexpr uint16_t kFlagEndLimitLevel = 0x08;
constexpr uint16_t kFlagModeMask = 0x30;  // 0x00 position, 0x10 velocity, 0x20 torque
constexpr uint16_t kModePosition = 0x00;
constexpr uint16_t kModeVelocity = 0x10;
constexpr uint16_t kModeTorque = 0x20;
constexpr uint16_t kFlagEnableLevel = 0x40;
constexpr uint16_t kFlagAlarmLevel = 0x80;
constexpr uint16_t kFlagInPositionLevel = 0x100;

}  // namespace kestrune::reg
