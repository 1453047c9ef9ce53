/*
 * Holds the one table that ties the settings-image entries to drive registers, and derives from it
 * the read steps, the write order and the conversions between register words and entries. For
 * reading, readSteps() groups the entries that share a register word, and entryFromWord() turns
 * that word into an entry's value. For writing, writeOrder() lists the entries to send,
 * scaledValue() gives the unrounded register value and fitsRegister() tells whether it becomes a
 * word. A row's place must equal its index, because parameter() finds rows by place while images
 * are addressed by index.
 */
#include "settings/parameter_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "common/numeric_text.h"
#include "link/registers.h"

namespace kestrune {

namespace {

using C = Conversion;

// clang-format off
constexpr std::array<Parameter, kParameterCount> kTable{{
  // idx key  reg   name                                                   conversion     scale  dec  mask  read write unit
  {0,  "0",   0x00, "Current Loop Proportional Gain",                      C::Word,       1,     -1, 0,     1,  1, ""},
  {1,  "1",   0x01, "Current Loop Integral Gain",                          C::Word,       1,     -1, 0,     2,  2, ""},
  {2,  "1F",  0x1F, "Velocity Loop High Speed Proportional Gain",          C::Word,       1,     -1, 0,    11,  3, ""},
  {3,  "20",  0x20, "Velocity Loop High Speed Integral Gain",              C::Word,       1,     -1, 0,    12,  4, ""},
  {4,  "D",   0x0D, "Acceleration High Speed Feed-forward Gain Kaff",      C::Word,       1,     -1, 0,     6,  5, ""},
  {5,  "6",   0x06, "Position Loop High Speed Proportoinal Gain",          C::Word,       1,     -1, 0,     3,  6, ""},
  {6,  "7",   0x07, "Position Loop High Speed Integral Gain",              C::Word,       1,     -1, 0,     4,  7, ""},
  {7,  "8",   0x08, "Position Loop High Speed Derivative Gain",            C::Word,       1,     -1, 0,     5,  8, ""},
  {8,  "21",  0x21, "Velocity High Speed Feed-forward Gain Kvff",          C::Word,       1,     -1, 0,    13,  9, ""},
  {9,  "E",   0x0E, "Electroinc Gear Numerator",                           C::Word,       1,     -1, 0,     7, 10, ""},
  {10, "F",   0x0F, "Electroinc Gear Denominator",                         C::Word,       1,     -1, 0,     8, 11, ""},
  {11, "12",  0x12, "Position Following Error Limit",                      C::Word,       1,     -1, 0,     9, 12, "pulses"},
  {12, "2E",  0x2E, "Velocity Loop Low Speed Proportional Gain",           C::Word,       1,     -1, 0,    19, 13, ""},
  {13, "2F",  0x2F, "Velocity Loop Low Speed Integral Gain",               C::Word,       1,     -1, 0,    20, 14, ""},
  {14, "30",  0x30, "Acceleration Low Speed Feed-forward Gain Kaff",       C::Word,       1,     -1, 0,    21, 15, ""},
  {15, "2A",  0x2A, "Position Loop Low Speed Proportoinal Gain",           C::Word,       1,     -1, 0,    15, 16, ""},
  {16, "2B",  0x2B, "Position Loop Low Speed Integral Gain",               C::Word,       1,     -1, 0,    16, 17, ""},
  {17, "2C",  0x2C, "Position Loop Low Speed Derivative Gain",             C::Word,       1,     -1, 0,    17, 18, ""},
  {18, "2D",  0x2D, "Velocity Low Speed Feed-forward Gain Kvff",           C::Word,       1,     -1, 0,    18, 19, ""},
  {19, "31",  0x31, "In-Position",                                         C::Word,       1,     -1, 0,    31, 20, "pulses"},
  {20, "13",  0x13, "Pulses Count Per one motor shaft Revolution",         C::Word,       1,     -1, 0,    10, 21, "pulses/rev"},
  {21, "22",  0x22, "Motor Pole Pairs",                                    C::Word,       1,     -1, 0,    14, 22, ""},
  {22, "*",   0xFF, "Pulse Effective Edge",                                C::FlagsWord,  1,     -1, 0,    30, 23, ""},
  {23, "*",   0xFF, "Operating Mode",                                      C::OperatingMode, 1,  -1, 0x30, 30,  0, ""},
  {24, "*",   0xFF, "Enable Input Polarity",                               C::FlagBit,    1,     -1, 0x40, 30,  0, ""},
  {25, "*",   0xFF, "Alarm Output Polarity",                               C::FlagBit,    1,     -1, 0x80, 30,  0, ""},
  {26, "*",   0xFF, "End Limit Input Polarity",                            C::FlagBit,    1,     -1, 0x08, 30,  0, ""},
  {27, "*",   0xFF, "In-positon Output Polarity",                          C::FlagBit,    1,     -1, 0x100, 30, 0, ""},
  {28, "*",   0xFF, "Direction Input Polarity",                            C::FlagBit,    1,     -1, 0x04, 30,  0, ""},
  {29, "FC",  0xFC, "Motor Rated Power",                                   C::Word,       1,     -1, 0,    29, 24, "W"},
  {30, "F7",  0xF7, "Motor Phase Resistance",                              C::Scaled,     100,    2, 0,    24, 25, "Ω"},
  {31, "F8",  0xF8, "Motor Phase Inductance",                              C::Scaled,     100,    2, 0,    25, 26, "mH"},
  {32, "F9",  0xF9, "Motor Back EMF Constant",                             C::Scaled,     100,    2, 0,    26, 27, "V/krpm"},
  {33, "FA",  0xFA, "Motor Torque Constant",                               C::Scaled,     1000,   3, 0,    27, 28, "Nm/A"},
  {34, "FB",  0xFB, "Motor Inertia",                                       C::Scaled,     100000, 5, 0,    28, 29, "kg·m²"},
  {35, "33",  0x33, "Input Smoothing ",                                    C::Word,       1,     -1, 0,    32, 30, ""},
  {36, "34",  0x34, "Velocity Sampling Filter Cut-off Frequency",          C::Word,       1,     -1, 0,    33, 31, "Hz"},
  {37, "35",  0x35, "Current Reference Cut-off Frequency",                 C::Word,       1,     -1, 0,    34, 32, "Hz"},
  {38, "36",  0x36, "Velocity Reference Cut-off Frequency",                C::Word,       1,     -1, 0,    35, 33, "Hz"},
  {39, "EE",  0xEE, "1st Trap Filter Band Width",                          C::Word,       1,     -1, 0,    36, 34, "Hz"},
  // Register 0xEF is never read; the read of all settings clears the entry after 0xEE.
  {40, "EF",  0xEF, "2nd Trap Filter Band Width",                          C::ClearedByRead, 1,  -1, 0,    36,  0, "Hz"},
  {41, "F0",  0xF0, "1st Trap Filter Frequency",                           C::Word,       1,     -1, 0,    22, 35, "Hz"},
  {42, "F1",  0xF1, "2nd Trap Filter Frequency",                           C::Word,       1,     -1, 0,    23, 36, "Hz"},
  {43, "37",  0x37, "Enable two axes interpolation",                       C::Word,       1,     -1, 0,    37, 37, ""},
  {44, "38",  0x38, "Dead Band ",                                          C::Word,       1,     -1, 0,    38, 38, "mV"},
  {45, "29",  0x29, "Offset",                                              C::Word,       1,     -1, 0,    39, 39, "mV"},
  {46, "28",  0x28, "Peak Current",                                        C::Scaled,     10,     1, 0,    40, 40, "A"},
  {47, "27",  0x27, "MAX Velocity ",                                       C::Word,       1,     -1, 0,    41, 41, "rpm"},
  {48, "3A",  0x3A, "Reverse analog input polarity",                       C::Word,       1,     -1, 0,    42, 42, ""},
  // The two currents keep the plain quotient, without a display rounding.
  {49, "MaxCurrent",   0xF5, "MAX Current ",                               C::Scaled,     100,   -1, 0,    43, 43, "A"},
  {50, "RatedCurrent", 0xF6, "Rated Current ",                             C::Scaled,     100,   -1, 0,    44, 44, "A"},
}};
// clang-format on

bool takesRegisterWord(const Parameter& p) {
  // True for entries that hold the whole register word, plain or scaled. FlagBit and OperatingMode
  // take only some bits of a word that the FlagsWord entry holds, and ClearedByRead takes nothing
  // from it.
  return p.conversion == C::Word || p.conversion == C::Scaled || p.conversion == C::FlagsWord;
}

// Groups the rows by read step, since several entries can come from one register read. Step 30
// reads 0xFF once and serves entries 22 to 28.
std::vector<ReadStep> buildReadSteps() {
  // The table is in image order, not read order (entry 2 has step 11), so the map's sorted keys
  // put the steps in sequence.
  std::map<int, ReadStep> steps;
  for (const Parameter& p : kTable) {
    if (p.readStep == 0) continue;
    ReadStep& s = steps[p.readStep];
    s.step = p.readStep;
    if (takesRegisterWord(p)) {
      s.reg = p.reg;
      // The entry that holds the whole word goes to the front wherever its row stands, so a step's
      // first entry is the one its register belongs to.
      s.entries.insert(s.entries.begin(), p.index);
    } else {
      // The step's register is left alone here. Entry 40 shares step 36 with entry 39, and its
      // 0xEF must not replace the 0xEE that is read.
      s.entries.push_back(p.index);
    }
  }
  std::vector<ReadStep> out;
  for (auto& [step, s] : steps) out.push_back(std::move(s));
  return out;
}

// Rows with write step 0 are left out. The flag and mode entries 23 to 28 have no write of their
// own, because register 0xFF is written from entry 22, and entry 40 is not written at all.
std::vector<int> buildWriteOrder() {
  std::vector<const Parameter*> rows;
  for (const Parameter& p : kTable)
    if (p.writeStep > 0) rows.push_back(&p);
  // std::sort does not keep the order of equal elements, so each write step above 0 must be used
  // by one row only.
  std::sort(rows.begin(), rows.end(),
            [](const Parameter* a, const Parameter* b) { return a->writeStep < b->writeStep; });
  std::vector<int> out;
  for (const Parameter* p : rows) out.push_back(p->index);
  return out;
}

// The drive's tools round a scaled reading by showing it with its display pattern and taking
// the text back, so the entry holds exactly what the engineer sees.
float throughPattern(float value, int decimals, QChar separator) {
  // Formatting and parsing must use the same separator, or the text would not read back as the
  // same number. If it does not parse, the unrounded value is kept.
  auto back = parseNumber(formatFixed(value, decimals, separator), separator);
  return back ? static_cast<float>(*back) : value;
}

}  // namespace

std::span<const Parameter> parameterTable() {
  return kTable;
}

const Parameter& parameter(int index) {
  // at() throws std::out_of_range for a bad index. A negative one becomes a huge size_t and is
  // caught the same way.
  return kTable.at(static_cast<size_t>(index));
}

const std::vector<ReadStep>& readSteps() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<ReadStep> steps = buildReadSteps();
  return steps;
}

const std::vector<int>& writeOrder() {
  static const std::vector<int> order = buildWriteOrder();
  return order;
}

// Converts one register word into the value of the entry described by p. The previous value
// matters only where the word does not settle the entry; the other conversions ignore it.
float entryFromWord(const Parameter& p, uint16_t word, float previous, QChar separator) {
  switch (p.conversion) {
    case C::Word:
    case C::FlagsWord:
      return static_cast<float>(word);
    case C::Scaled: {
      // Undoes the register's scaling: word 1234 with scale 100 gives 12.34, and with scale 1000
      // it gives 1.234. A negative decimals value marks an entry that keeps this quotient without
      // the trip through text.
      float value = static_cast<float>(word) / p.scale;
      return p.decimals >= 0 ? throughPattern(value, p.decimals, separator) : value;
    }
    case C::FlagBit:
      // The entry is 1 or 0 whatever the bit's position: with mask 0x40, the word 0x0041 gives 1
      // and 0x0001 gives 0.
      return (word & p.mask) ? 1.0f : 0.0f;
    case C::OperatingMode:
      // The mask removes the polarity bits that share this word, so the cases compare the two mode
      // bits alone.
      switch (word & p.mask) {
        case reg::kModeVelocity:
          return 2;
        case reg::kModeTorque:
          return 1;
        case reg::kModePosition:
          return 0;
        default:
          return previous;  // both bits set: no mode of its own
      }
    case C::ClearedByRead:
      // The word belongs to the other entry of the step, so it is ignored here.
      return 0;
  }
  return previous;
}

// The counterpart of the division in entryFromWord(): 12.34 with scale 100 gives about 1234. The
// result is not rounded, so callers must round it before they treat it as a register word.
float scaledValue(const Parameter& p, float entry) {
  return entry * p.scale;
}

bool fitsRegister(const Parameter& p, float entry) {
  const float v = scaledValue(p, entry);
  // Refuses NaN and infinity before rounding. A finite entry can still overflow here: 1e37 times
  // 100 is beyond the range of a float.
  if (!std::isfinite(v)) return false;
  // The range is checked after rounding, on the word itself. For an entry with scale 1, 65535.4
  // becomes 65535 and fits, while 65535.6 becomes 65536 and does not; -0.4 rounds to zero and
  // fits.
  const double word = roundHalfEven(v);
  return word >= 0 && word <= 65535;
}

// Checks only the entries in the write order, so an odd value in an entry that is not written,
// such as entry 40, does not make the image unfit. The result is an image index, not a position in
// the write order, and nullopt means that all written entries fit.
std::optional<int> firstUnfitEntry(const SettingsImage& image) {
  for (int index : writeOrder())
    if (!fitsRegister(parameter(index), image[index])) return index;
  return std::nullopt;
}

}  // namespace kestrune
