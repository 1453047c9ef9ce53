#pragma once
// The simulated drive's register map and its Modbus answers: the function codes it serves, the
// exceptions it refuses with, and the registers its model and effects read and write.

#include <cstdint>

namespace kestrune::sim {

// Functions served; any other is refused with kIllegalFunction.
constexpr uint8_t kReadRegisters = 3;
constexpr uint8_t kWriteRegister = 6;
// A refusal answers with the request's function code with this bit set.
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;

// A read reply carries its byte count in one byte: 2 x 127 = 254.
constexpr int kMaxReadCount = 127;

// Registers 0..255 are the working registers; 256..855 the capture buffer, read only.
constexpr int kWorkingRegisters = 256;
constexpr int kBufferStart = 256;
constexpr int kBufferWords = 600;
constexpr int kRegisterMapEnd = kBufferStart + kBufferWords;  // first address beyond the map

constexpr int kRegCurrentKp = 0;
constexpr int kRegCurrentKi = 1;
constexpr int kRegStepTest = 2;       // 1 runs the current step test, 0 ends its mode
constexpr int kRegTestCurrent = 4;    // 1/1024 A
constexpr int kRegMotionCommand = 9;  // 2 starts the pulse-generator run, 0 stops motion
constexpr int kRegStore = 12;         // 1 stores the working settings permanently
constexpr int kRegFaultHistory = 16;  // ten entries read as one block; 1 erases all, 0 one
constexpr int kRegCaptureChannels = 17;
constexpr int kRegFollowingErrorLimit = 18;  // pulses, 0 when not checked
constexpr int kRegEncoderResolution = 19;    // pulses per motor revolution
constexpr int kRegCaptureArm = 20;           // samples per channel; arms a capture
constexpr int kRegPulseAcceleration = 21;
constexpr int kRegPulseVelocity = 22;  // pulses per 50 ms
constexpr int kRegPulseDistanceHigh = 23;
constexpr int kRegPulseDistanceLow = 24;
constexpr int kRegPulseRepeats = 25;
constexpr int kRegTraceTimeCode = 26;  // trace length in 100 ms
constexpr int kRegPulseDwell = 27;     // 0.5 ms steps
constexpr int kRegCaptureStatus = 28;  // 1 once the capture is complete
constexpr int kRegPolePairs = 34;
constexpr int kRegMaxVelocity = 39;              // rpm
constexpr int kRegVelocityFilter = 52;           // Hz, 0 for none
constexpr int kRegCurrentReferenceFilter = 53;   // Hz, 0 for none
constexpr int kRegVelocityReferenceFilter = 54;  // Hz, 0 for none
constexpr int kRegMaxCurrent = 245;              // 1/100 A; the step test trips above it
constexpr int kRegPhaseResistance = 247;         // 1/100 ohm
constexpr int kRegPhaseInductance = 248;         // 1/100 mH
constexpr int kRegTorqueConstant = 250;          // 1/1000 N m per A
constexpr int kRegInertia = 251;                 // 1/100000 kg m^2
constexpr int kRegModelNumber = 253;
constexpr int kRegFirmwareVersion = 254;

// The position and velocity loop gains of one speed range: loop 1 works at speed, loop 2 near
// standstill.
struct LoopRegisters {
  int kp, ki, kd;  // position loop
  int vp, vi;      // velocity loop
  int kvff, kaff;  // velocity and acceleration feed-forward
};
constexpr LoopRegisters kHighSpeedLoop{6, 7, 8, 31, 32, 33, 13};
constexpr LoopRegisters kLowSpeedLoop{42, 43, 44, 46, 47, 45, 48};

}  // namespace kestrune::sim
