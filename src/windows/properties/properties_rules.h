#pragma once
// What the Properties window decides without a window: the checks OK makes on the typed
// values and their messages, the flags word and the writes OK makes, how the operating mode
// the drive reports changes the main window's commands, and the unit conversions of its
// fields.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// One field the window fills as it opens, in the order the registers are read. The flags word
// (kEntryFlags) fills the option groups rather than a field.
struct FieldReading {
  int entry;      // settings-image entry; its register is the parameter table's
  float divisor;  // the entry is word / divisor
  int decimals;   // shown and kept rounded to this many decimals; -1: the plain word
  bool recorded;  // OK compares the typed value with the word read here
};
std::span<const FieldReading> openingReadings();

// Per entry, the register word read at opening (current limits in hundredths, and the flags
// word); OK writes a field only when its typed value differs.
using OpeningRecord = std::map<int, double>;

// The visible fields OK checks, in the order it checks them.
enum class PropertiesField {
  PolePairs,
  Denominator,  // register 0x0E
  Numerator,    // register 0x0F
  FollowingErrorLimit,
  EncoderResolution,
  PeakCurrent,
  ContinuousCurrent,
};

// The typed values, each the leading number of its box; the current limits in amperes. A
// current limit whose register read 0 is hidden and takes no part.
struct PropertiesInput {
  double polePairs = 0;
  double denominator = 0;
  double numerator = 0;
  double followingErrorLimit = 0;
  double encoderResolution = 0;
  double peakCurrent = 0;
  double continuousCurrent = 0;
  bool peakCurrentShown = true;
  bool continuousCurrentShown = true;
};

inline constexpr const char* kInvalidValueTitle = "Invalid Value";

struct InvalidField {
  PropertiesField field;
  const char* message;
};

// The first value OK refuses, or nothing when all may be written.
std::optional<InvalidField> firstInvalidField(const PropertiesInput& input);

// The four option pairs the engineer sets. The other bits of the flags word (pulse mode, end
// limit, operating mode, in-position level, and the bits above 0x100) are not the window's to
// change: OK writes them back as they were read.
struct SignalOptions {
  bool fallingEdge = false;     // 0x02 set: "Falling Edge"; clear: "Up-rising Edge"
  bool positive = false;        // 0x04 set: "Positive"; clear: "Negative"
  bool enableHigh = false;      // 0x40 set: "High Level"; clear: "Low Level"
  bool alarmActiveLow = false;  // 0x80 set: "Active Low"; clear: "Active High"
};

SignalOptions signalOptionsOf(uint16_t flags);
// The word OK writes to register 0xFF: `asRead` with the four option bits replaced.
uint16_t composeFlags(uint16_t asRead, const SignalOptions& options);

// One write of OK.
struct PropertiesWrite {
  int entry;         // settings-image entry; its register is the parameter table's
  float entryValue;  // what the entry holds from just before the write on
  float word;        // what is sent; the link rounds it to the register word
  float recorded;    // the entry's value-read-at-opening once the write has gone through
  // A committed write, on the attempt budget shared by the whole OK; false for the flags
  // word, a write register of its own.
  bool committed;
};

// What OK writes for values that passed the checks, in order: pole pairs, the visible current
// limits, register 0x0E (the window's "Denominator"), register 0x0F, the following-error limit
// and the encoder resolution, each only when it differs from what was read; then always the
// flags word, its four option bits from `options`.
std::vector<PropertiesWrite> okWrites(const PropertiesInput& input, const OpeningRecord& read,
                                      const SignalOptions& options);

// The operating mode as the hidden Operating Mode group shows it; both mode bits set selects
// none of its options.
enum class OperatingMode { Position, Velocity, Torque, None };
OperatingMode operatingModeOf(uint16_t flags);

// What the drive's operating mode does to the main window's tuning commands once the window
// has read it. A drive in velocity mode cannot run the current step test or the position
// test; back in position mode the Current Loop button and the "Position Loop" command come
// back. Torque mode, and no mode, leave them as they are.
struct ModeCommandStates {
  std::optional<bool> currentLoopButton;
  std::optional<bool> currentLoopMenu;
  std::optional<bool> positionLoopMenu;
};
ModeCommandStates modeCommandStates(uint16_t flags);

// A current-limit register holds hundredths of an ampere; the window shows amperes rounded to
// two decimals.
float ampsFromHundredths(uint16_t word);
// The register word for typed amperes: rounded to two decimals, in hundredths.
int hundredthsFromAmps(double amps);

// A register word shown with a display pattern: word / divisor rounded to `decimals`, the
// value the settings image keeps for the field.
float scaledReading(uint16_t word, float divisor, int decimals);
// The value a field read at opening shows and its entry keeps: the plain word, or scaled.
float readingValue(const FieldReading& reading, uint16_t word);

// Whether a value becomes a register word (0..65535 after rounding).
bool fitsRegisterWord(double value);

// A value typed into one of the analog-input boxes that Enter writes at once (offset, peak
// current, maximum velocity): what the entry keeps and the word sent, or nothing when that
// word does not fit a register. The peak current is typed in amperes, rounded to a tenth,
// and sent in tenths.
struct AnalogWrite {
  float entryValue;
  float word;
};
std::optional<AnalogWrite> analogWrite(int entry, double typed);

}  // namespace kestrune
