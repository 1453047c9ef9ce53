#pragma once
// The simulated KD440: the registers the tool uses with the effects it relies on, a servo and
// motor model behind them, and faults that can be switched on to test how the tool copes.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "sim/register_map.h"

namespace kestrune::sim {

class MotorModel;

// Error kinds of the fault history: bit b of an entry is kind b.
enum FaultBit : uint16_t {
  kOverCurrentFault = 1u << 0,
  kLowVoltageFault = 1u << 2,
  kEncoderFault = 1u << 4,
  kFollowingErrorFault = 1u << 6,
  kEepromFault = 1u << 9,
};

// Fault injection, all off by default. Faults apply per reply.
struct Faults {
  bool silent = false;           // no reply at all
  bool badCrc = false;           // reply with a corrupted CRC
  int lateLastByteMs = 0;        // last reply byte arrives this much later than the rest
  bool extraByte = false;        // one byte more than the reply length
  bool wrongEcho = false;        // write reply echoes a different value
  bool wrongByteCount = false;   // read reply byte-count field wrong (CRC still right)
  bool wrongStation = false;     // the reply comes from another station address (CRC right)
  bool strayByteBefore = false;  // a byte of line noise arrives just before the reply
  int stopAfterRequests = -1;    // >= 0: answer this many more requests, then go silent
  int failNext = 0;              // the next N requests get no reply, then normal again
  uint8_t refuseWith = 0;        // > 0: every request is refused with this exception code
  // >= 0: a write to this register is echoed as sent, but the drive keeps the value plus one
  // (and stores that): a drive whose setting does not take what it was told.
  int misstoreRegister = -1;
};

// A reply as it goes on the line: its bytes and how late the last one is.
struct Reply {
  std::vector<uint8_t> bytes;
  int lateLastByteMs = 0;
};

class SimDrive {
 public:
  static constexpr int kHistoryEntries = 10;
  static constexpr int kBufferWords = sim::kBufferWords;

  SimDrive();  // factory state: the values of data/default.ini, stored and working alike
  ~SimDrive();
  SimDrive(const SimDrive&) = delete;
  SimDrive& operator=(const SimDrive&) = delete;

  // One complete 8-byte request frame received at time nowMs -> the reply bytes (empty: no
  // reply). A request the drive cannot serve gets a Modbus exception reply: a function other
  // than 3 and 6 (illegal function), a read count outside 1..127 (illegal data value), a read
  // past the capture buffer or a write past the working registers (illegal data address).
  std::vector<uint8_t> handleRequest(const std::vector<uint8_t>& frame, int64_t nowMs);
  // The same with the timing fault the line has to apply.
  Reply respond(const std::vector<uint8_t>& frame, int64_t nowMs);

  uint16_t reg(int address) const;           // working register as a single read returns it
  void setReg(int address, uint16_t value);  // test set-up, without the write's side effects
  uint16_t storedReg(int address) const;     // the permanently stored copy (register 12 stores)
  Faults& faults() { return faults_; }
  const std::vector<std::vector<uint8_t>>& requests() const { return requests_; }
  // When the last request was complete, on the time given with it.
  int64_t lastRequestAtMs() const { return lastRequestAtMs_; }
  // (register, value) of every accepted write, in order.
  std::vector<std::pair<int, uint16_t>> writes() const { return writes_; }
  uint8_t station = 1;

  // Runs the motor and capture model up to this time.
  void advanceTo(int64_t nowMs);
  // Makes the noise of the model repeatable from a different seed.
  void seed(uint32_t value);

  // Error history, entry 0 the most recent; bit b of an entry is error kind b.
  // The drive adds an entry when the current step trips on the peak current limit (0xF5) or a
  // move lags its reference by more than the following error limit (0x12).
  std::array<uint16_t, kHistoryEntries> errorHistory() const { return history_; }
  void setErrorHistory(const std::array<uint16_t, kHistoryEntries>& h) { history_ = h; }
  // The 600-word buffer at 256..855 (capture or step response), signed words.
  const std::array<int16_t, kBufferWords>& buffer() const { return buffer_; }
  bool captureComplete() const { return captureDone_; }
  bool pulseRunActive() const;
  bool stepTestMode() const { return stepTestMode_; }

 private:
  bool frameIsForUs(const std::vector<uint8_t>& frame) const;
  bool answersNow();
  std::vector<uint8_t> answer(uint8_t function, int address, int value);
  std::vector<uint8_t> refusal(uint8_t function, uint8_t code) const;
  std::vector<uint8_t> read(int start, int count);
  std::vector<uint8_t> write(int address, uint16_t value);
  uint16_t readOne(int address) const;
  void applyWrite(int address, uint16_t value);
  void eraseHistory(bool all);
  // A new fault becomes entry 0; the older ones move down and the oldest is lost.
  void recordFault(uint16_t bits);
  void runStepTest();
  void armCapture(int samples);
  void startPulseRun();
  void applyReplyFaults(std::vector<uint8_t>& reply) const;

  std::array<uint16_t, 256> working_{};
  std::array<uint16_t, 256> stored_{};
  std::array<uint16_t, kHistoryEntries> history_{};
  std::array<int16_t, kBufferWords> buffer_{};
  Faults faults_;
  std::vector<std::vector<uint8_t>> requests_;
  std::vector<std::pair<int, uint16_t>> writes_;
  std::unique_ptr<MotorModel> motor_;
  std::mt19937 stepNoise_{1u};
  bool stepTestMode_ = false;
  bool captureArmed_ = false;
  bool captureDone_ = false;
  int captureSamples_ = 0;
  int64_t nowMs_ = 0;
  int64_t lastRequestAtMs_ = 0;
};

}  // namespace kestrune::sim
