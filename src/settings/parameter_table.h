#pragma once
// The drive's 51 configuration parameters as data: one row per settings-image entry, with the
// register it lives in, how a register word becomes the entry, and the step in which the read
// of all settings and the download handle it. Adding a parameter means adding one row.

#include <QChar>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "settings/settings_image.h"

namespace kestrune {

// How a register word becomes an entry and back.
enum class Conversion {
  Word,           // the entry is the word itself
  Scaled,         // the entry is word / scale, rounded to `decimals` when decimals >= 0
  FlagsWord,      // the whole flags word (entry 22)
  FlagBit,        // 1 when the `mask` bit of the flags word is set, 0 when clear
  OperatingMode,  // the 0x30 field: 0x10 gives 2, 0x20 gives 1, 0x00 gives 0, both: unchanged
  ClearedByRead,  // not read from the drive; the read of all settings sets it to 0
};

struct Parameter {
  int index;         // settings-image entry
  const char* key;   // key text written into configuration files
  uint16_t reg;      // drive register
  const char* name;  // the parameter's name, exactly as the drive's documents spell it
  Conversion conversion;
  float scale;    // entry x scale = register word (1 for words and flags)
  int decimals;   // display rounding after a scaled read; -1 keeps the plain quotient
  uint16_t mask;  // FlagBit / OperatingMode: bits of the flags word
  int readStep;   // step of the read of all settings, 0 = not read
  int writeStep;  // step of the download's write sequence, 0 = not written
  // The entry's unit in UTF-8 ("A", "rpm", "Hz"), empty for gains and counts.
  const char* unit;
};

// All 51 rows, indexed by entry.
std::span<const Parameter> parameterTable();
const Parameter& parameter(int index);

// One request of the read of all settings: the register and every row that takes its word,
// the row that reads the register first.
struct ReadStep {
  int step;
  uint16_t reg;
  std::vector<int> entries;
};
// The 44 reads, in step order, built from the table's read column.
const std::vector<ReadStep>& readSteps();
// The 44 writes, in step order (entry indexes), built from the table's write column.
const std::vector<int>& writeOrder();

// The entry a register word gives; `previous` is the entry's value before (the operating
// mode keeps it when both mode bits are set). `separator` is the user's decimal separator,
// used on both sides of the display rounding.
float entryFromWord(const Parameter& p, uint16_t word, float previous, QChar separator);

// The value the download sends for an entry: entry x scale in single precision; the link
// rounds it to a word.
float scaledValue(const Parameter& p, float entry);
// True when the scaled value becomes a register word (0..65535 after rounding).
bool fitsRegister(const Parameter& p, float entry);
// The first entry, in write order, whose scaled value does not fit its register.
std::optional<int> firstUnfitEntry(const SettingsImage& image);

}  // namespace kestrune
