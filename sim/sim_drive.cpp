#include "sim/sim_drive.h"

#include <algorithm>

#include "sim/current_step.h"
#include "sim/factory_settings.h"
#include "sim/frame_crc.h"
#include "sim/motor_model.h"

namespace kestrune::sim {

namespace {

constexpr uint16_t kModelNumber = 440;
constexpr uint16_t kFirmwareVersion = 0x0105;
constexpr uint16_t kFactoryTraceTimeCode = 10;
// A drive that has seen some service: the most recent entry over-current with an EEPROM
// error, older ones a following error, a low voltage, an encoder error and an over-current.
constexpr std::array<uint16_t, SimDrive::kHistoryEntries> kPresetHistory{
    kOverCurrentFault | kEepromFault,
    kFollowingErrorFault,
    kLowVoltageFault,
    kEncoderFault,
    kOverCurrentFault,
    0,
    0,
    0,
    0,
    0};

// These are the settings that a store command copies. A working register in neither this set nor
// the control set drops what a request writes to it.
bool isConfigRegister(int a) {
  return a == 0 || a == 1 || (a >= 6 && a <= 8) || (a >= 13 && a <= 15) || a == 18 || a == 19 ||
         (a >= 31 && a <= 34) || (a >= 39 && a <= 49) || (a >= 51 && a <= 56) || a == 58 ||
         (a >= 238 && a <= 252) || a == 255;
}

// Registers that keep what is written to them without being part of the stored settings.
bool isControlRegister(int a) {
  return a == kRegStepTest || a == kRegTestCurrent || a == kRegMotionCommand ||
         a == kRegCaptureChannels || (a >= kRegCaptureArm && a <= kRegPulseDwell);
}

}  // namespace

SimDrive::SimDrive()
    : working_(factoryRegisters()),
      stored_(factoryRegisters()),
      history_(kPresetHistory),
      motor_(std::make_unique<MotorModel>(working_, 1u)) {
  // The trace time is a control register, so it is set here in the working copy alone and is no
  // part of the stored settings.
  working_[kRegTraceTimeCode] = kFactoryTraceTimeCode;
}

// Defined where MotorModel is a complete type, which unique_ptr needs to delete it.
SimDrive::~SimDrive() = default;

void SimDrive::seed(uint32_t value) {
  motor_->seed(value);
  stepNoise_.seed(value);
}

bool SimDrive::pulseRunActive() const {
  return motor_->pulseRunActive();
}

void SimDrive::advanceTo(int64_t nowMs) {
  // Time does not run backwards: an older timestamp leaves the clock where it is.
  nowMs_ = std::max(nowMs_, nowMs);
  motor_->advanceTo(nowMs_);
  if (motor_->takeFollowingError()) recordFault(kFollowingErrorFault);
  // Copies a finished capture once. Without the captureDone_ check, every later call would
  // overwrite the buffer, including a step test recorded since.
  if (captureArmed_ && !captureDone_ && motor_->captureDone()) {
    const auto& words = motor_->captureWords();
    std::copy(words.begin(), words.end(), buffer_.begin());
    captureDone_ = true;
  }
}

std::vector<uint8_t> SimDrive::handleRequest(const std::vector<uint8_t>& frame, int64_t nowMs) {
  return respond(frame, nowMs).bytes;
}

Reply SimDrive::respond(const std::vector<uint8_t>& frame, int64_t nowMs) {
  requests_.push_back(frame);
  lastRequestAtMs_ = nowMs;
  advanceTo(nowMs);
  if (!frameIsForUs(frame) || !answersNow()) return {};
  Reply reply;
  reply.bytes = answer(frame[1], frame[2] * 256 + frame[3], frame[4] * 256 + frame[5]);
  applyReplyFaults(reply.bytes);
  reply.lateLastByteMs = faults_.lateLastByteMs;
  return reply;
}

// Checked in the order of the Modbus rules: the function, then the count, then the addresses.
std::vector<uint8_t> SimDrive::answer(uint8_t function, int address, int value) {
  if (faults_.refuseWith > 0) return refusal(function, faults_.refuseWith);
  if (function == kReadRegisters) {
    if (value < 1 || value > kMaxReadCount) return refusal(function, kIllegalDataValue);
    // The end is exclusive: 56 registers from 800 reach 856 and are served, 57 are refused.
    if (address + value > kRegisterMapEnd) return refusal(function, kIllegalDataAddress);
    return read(address, value);
  }
  if (function == kWriteRegister) {
    // The capture buffer is the drive's own record: it takes no writes.
    if (address >= kWorkingRegisters) return refusal(function, kIllegalDataAddress);
    return write(address, static_cast<uint16_t>(value));
  }
  return refusal(function, kIllegalFunction);
}

std::vector<uint8_t> SimDrive::refusal(uint8_t function, uint8_t code) const {
  std::vector<uint8_t> reply{station, static_cast<uint8_t>(function | kExceptionBit), code};
  appendFrameCrc(reply);
  return reply;
}

// Both served functions have eight-byte requests; a frame of any other length gets silence, not a
// refusal.
bool SimDrive::frameIsForUs(const std::vector<uint8_t>& frame) const {
  return frame.size() == 8 && frame[0] == station && frameCrcMatches(frame);
}

bool SimDrive::answersNow() {
  // A drive that does not answer has not heard the request either: nothing is executed.
  if (faults_.silent) return false;
  if (faults_.failNext > 0) {
    --faults_.failNext;
    return false;
  }
  // Zero means the drive has gone quiet for good; a positive count drops with each answered
  // request, and a negative one sets no limit. Requests swallowed by failNext do not count here.
  if (faults_.stopAfterRequests == 0) return false;
  if (faults_.stopAfterRequests > 0) --faults_.stopAfterRequests;
  return true;
}

std::vector<uint8_t> SimDrive::read(int start, int count) {
  std::vector<uint8_t> reply{station, kReadRegisters, static_cast<uint8_t>(2 * count)};
  for (int i = 0; i < count; ++i) {
    const int a = start + i;
    // A block read over 16..25 is the error history; single reads there are the registers
    // that share those addresses.
    const bool history =
        count > 1 && a >= kRegFaultHistory && a < kRegFaultHistory + kHistoryEntries;
    // Decided for each address: a read of four from 24 gives the last two history entries, then
    // registers 26 and 27.
    const uint16_t w = history ? history_[a - kRegFaultHistory] : readOne(a);
    reply.push_back(static_cast<uint8_t>(w >> 8));
    reply.push_back(static_cast<uint8_t>(w & 0xFF));
  }
  appendFrameCrc(reply);
  return reply;
}

uint16_t SimDrive::readOne(int a) const {
  if (a >= kBufferStart && a < kBufferStart + kBufferWords)
    return static_cast<uint16_t>(buffer_[a - kBufferStart]);
  if (a == kRegFaultHistory) return history_[0];
  if (a == kRegCaptureStatus) return captureDone_ ? 1 : 0;
  if (a == kRegModelNumber) return kModelNumber;
  if (a == kRegFirmwareVersion) return kFirmwareVersion;
  if (a < kWorkingRegisters && (isConfigRegister(a) || isControlRegister(a))) return working_[a];
  return 0;
}

uint16_t SimDrive::reg(int address) const {
  return readOne(address);
}

// Sets a value directly, without the actions of applyWrite() or an entry in writes_, and also
// reaches registers that drop written values.
void SimDrive::setReg(int address, uint16_t value) {
  if (address >= kBufferStart && address < kBufferStart + kBufferWords)
    buffer_[address - kBufferStart] = static_cast<int16_t>(value);
  else if (address >= 0 && address < kWorkingRegisters)
    working_[address] = value;
  motor_->settingsChanged();
}

uint16_t SimDrive::storedReg(int address) const {
  return address >= 0 && address < kWorkingRegisters && isConfigRegister(address) ? stored_[address]
                                                                                  : 0;
}

std::vector<uint8_t> SimDrive::write(int address, uint16_t value) {
  const bool misstores = address == faults_.misstoreRegister;
  applyWrite(address, misstores ? static_cast<uint16_t>(value + 1) : value);
  writes_.emplace_back(address, value);
  std::vector<uint8_t> reply{station,
                             kWriteRegister,
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address & 0xFF),
                             static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value & 0xFF)};
  appendFrameCrc(reply);
  return reply;
}

void SimDrive::applyWrite(int a, uint16_t v) {
  // The value is kept before the action runs, because the actions below read their parameters from
  // working_.
  if (a < kWorkingRegisters && (isConfigRegister(a) || isControlRegister(a))) working_[a] = v;
  motor_->settingsChanged();
  switch (a) {
    case kRegStepTest:
      if (v == 1) runStepTest();
      if (v == 0) stepTestMode_ = false;
      break;
    case kRegMotionCommand:
      // Any motion command also resets a servo that switched itself off.
      motor_->clearAlarm();
      if (v == 2) startPulseRun();
      if (v == 0) motor_->stopMotion();
      break;
    case kRegStore:
      if (v == 1)
        for (int r = 0; r < kWorkingRegisters; ++r)
          if (isConfigRegister(r)) stored_[r] = working_[r];
      break;
    case kRegFaultHistory:
      if (v == 0 || v == 1) eraseHistory(v == 1);
      break;
    case kRegCaptureArm:
      if (v > 0) armCapture(v);
      break;
    default:
      break;
  }
}

void SimDrive::eraseHistory(bool all) {
  if (all) {
    history_.fill(0);
    return;
  }
  // The current entry goes; the older ones move up and the oldest place is left empty.
  std::rotate(history_.begin(), history_.begin() + 1, history_.end());
  history_.back() = 0;
}

void SimDrive::recordFault(uint16_t bits) {
  // Rotating in reverse brings the oldest entry to the front, where the new fault overwrites it;
  // the others each move down one place.
  std::rotate(history_.rbegin(), history_.rbegin() + 1, history_.rend());
  history_[0] = bits;
}

// The whole test runs inside the write, so its record is in the buffer before the reply is made. A
// test current of 512 means 0.5 A.
void SimDrive::runStepTest() {
  stepTestMode_ = true;
  const auto loop = CurrentLoopSettings::fromRegisters(working_);
  const auto record = recordCurrentStep(loop, working_[kRegTestCurrent] / 1024.0, stepNoise_);
  std::copy(record.words.begin(), record.words.end(), buffer_.begin());
  if (record.overCurrent) recordFault(kOverCurrentFault);
}

void SimDrive::armCapture(int samples) {
  // The code also serves as the sampling period in motor steps: 10 gives a sample every 5 ms, and
  // 200 samples then span 1 s, which is ten units of 100 ms.
  const int code = std::clamp<int>(working_[kRegTraceTimeCode], 1, 30);
  captureArmed_ = true;
  // Cleared so that the status register reads 0 until the new capture has been copied.
  captureDone_ = false;
  motor_->armCapture(std::min(samples, MotorModel::kSamples), code);
}

void SimDrive::startPulseRun() {
  PulseProfile p;
  p.acceleration = working_[kRegPulseAcceleration];
  p.velocity = working_[kRegPulseVelocity];
  // The distance has 24 bits, the upper byte of the high register being ignored: high 1 and low
  // 34464 give 100000.
  p.distance = static_cast<int64_t>(working_[kRegPulseDistanceHigh] % 256) * 65536 +
               working_[kRegPulseDistanceLow];
  p.repeats = std::max<int>(1, working_[kRegPulseRepeats]);
  p.dwellSteps = working_[kRegPulseDwell];
  motor_->startPulseRun(p);
}

// Faults in the content come first and rebuild the CRC, so that the altered field is the one thing
// wrong. The CRC fault must follow them, or they would repair it, and must precede the added
// bytes, as n - 1 is the last CRC byte only until then.
void SimDrive::applyReplyFaults(std::vector<uint8_t>& reply) const {
  // The echo and the byte count belong to a served reply; a refusal has neither.
  const uint8_t function = reply[1];
  const size_t n = reply.size();
  if (faults_.wrongEcho && function == kWriteRegister) {
    reply[5] = static_cast<uint8_t>(reply[5] + 1);
    reply.resize(n - 2);
    appendFrameCrc(reply);
  }
  if (faults_.wrongByteCount && function == kReadRegisters) {
    reply[2] = static_cast<uint8_t>(reply[2] + 2);
    reply.resize(n - 2);
    appendFrameCrc(reply);
  }
  if (faults_.wrongStation) {
    // 247 is the highest Modbus station address, so it wraps to 1.
    reply[0] = static_cast<uint8_t>(station == 247 ? 1 : station + 1);
    reply.resize(n - 2);
    appendFrameCrc(reply);
  }
  if (faults_.badCrc) reply[n - 1] ^= 0x5A;
  if (faults_.extraByte) reply.push_back(0x00);
  if (faults_.strayByteBefore) reply.insert(reply.begin(), 0xFF);
}

}  // namespace kestrune::sim
