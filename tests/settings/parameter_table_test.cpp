// The parameter table as data: its rows, the read and write orders built from it, and how a
// register word becomes an entry and back.
#include "settings/parameter_table.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <set>

namespace kestrune {
namespace {

// Holds the table to literal register lists and worked conversions. The two helpers flatten the
// read steps and the write order to register numbers, so that each order is compared as a whole.
// The conversions go from a register word to an entry and back to a scaled value that must fit 16
// bits. The last test joins both halves, as the search for an unfit entry walks the write order.
std::vector<int> readRegisters() {
  std::vector<int> regs;
  for (const ReadStep& s : readSteps()) regs.push_back(s.reg);
  return regs;
}

// The write order holds entry indexes, so each is looked up for its register. A read step carries
// its register itself, since one step can fill several entries.
std::vector<int> writeRegisters() {
  std::vector<int> regs;
  for (int index : writeOrder()) regs.push_back(parameter(index).reg);
  return regs;
}

// Names are compared letter for letter, so changing any of these spellings in the table fails
// here.
TEST(ParameterTable, RowsAreIndexedByEntryWithTheDrivesNames) {
  ASSERT_EQ(parameterTable().size(), 51u);
  for (size_t i = 0; i < parameterTable().size(); ++i) EXPECT_EQ(parameterTable()[i].index, int(i));
  EXPECT_STREQ(parameter(5).name, "Position Loop High Speed Proportoinal Gain");
  EXPECT_STREQ(parameter(9).name, "Electroinc Gear Numerator");
  EXPECT_STREQ(parameter(27).name, "In-positon Output Polarity");
  // Collecting the indexes also catches a trailing blank that turns up on an entry outside the
  // expected five.
  std::set<int> trailingBlank;
  for (const Parameter& p : parameterTable())
    if (QString(p.name).endsWith(' ')) trailingBlank.insert(p.index);
  EXPECT_EQ(trailingBlank, (std::set<int>{35, 44, 47, 49, 50}));
  EXPECT_STREQ(parameter(2).key, "1F");
  EXPECT_STREQ(parameter(4).key, "D");
  EXPECT_STREQ(parameter(25).key, "*");
  EXPECT_STREQ(parameter(49).key, "MaxCurrent");
  EXPECT_STREQ(parameter(50).key, "RatedCurrent");
}

// 44 reads serve 51 entries: step 29 (0xFF) fills seven and step 35 (0xEE) fills two, which makes
// up the difference of seven.
TEST(ParameterTable, ReadOrderIsTheDrivesFortyFourRegisters) {
  const std::vector<int> expected{0,    1,    6,    7,    8,    13,   14,   15,   18, 19,   31,
                                  32,   33,   34,   42,   43,   44,   45,   46,   47, 48,   0xF0,
                                  0xF1, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF, 49, 51,   52,
                                  53,   54,   0xEE, 55,   56,   41,   40,   39,   58, 0xF5, 0xF6};
  EXPECT_EQ(readRegisters(), expected);
  // The flags read fills the whole word first, then its fields; 0xEE's step also clears 40.
  EXPECT_EQ(readSteps()[29].entries, (std::vector<int>{22, 23, 24, 25, 26, 27, 28}));
  EXPECT_EQ(readSteps()[35].entries, (std::vector<int>{39, 40}));
  EXPECT_EQ(readSteps()[19].entries, (std::vector<int>{13}));
}

// These are the same 44 registers as in the read order, in another sequence, so a change to one
// list does not carry over to the other.
TEST(ParameterTable, WriteOrderIsTheDownloadsFortyFourRegisters) {
  const std::vector<int> expected{0,    1,    31,   32,   13,   6,    7,    8,  33, 14,   15,
                                  18,   46,   47,   48,   42,   43,   44,   45, 49, 19,   34,
                                  0xFF, 0xFC, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 51, 52, 53,   54,
                                  0xEE, 0xF0, 0xF1, 55,   56,   41,   40,   39, 58, 0xF5, 0xF6};
  EXPECT_EQ(writeRegisters(), expected);
  // These seven entries share a register with another entry, 0xFF or 0xEE. Listing one would write
  // that register a second time.
  for (int index : {23, 24, 25, 26, 27, 28, 40})
    EXPECT_EQ(std::count(writeOrder().begin(), writeOrder().end(), index), 0) << index;
}

// Each entry has its own divisor: 12345 is 123.45 in entry 31, divided by 100, but 0.12345 in
// entry 34, divided by 100000. Entry 40 becomes 0 whatever the word.
TEST(ParameterTable, WordsBecomeEntriesInTheirUnits) {
  struct Case {
    int index;
    uint16_t word;
    float expected;
  } cases[] = {
      {0, 800, 800},         {30, 300, 3},       {31, 12345, 123.45f}, {33, 999, 0.999f},
      {34, 12345, 0.12345f}, {34, 12, 0.00012f}, {46, 85, 8.5f},       {49, 1600, 16},
      {50, 471, 4.71f},      {49, 1, 0.01f},     {22, 0x0146, 326},    {40, 1234, 0},
      {47, 65535, 65535},
  };
  // Either decimal separator must give exactly the same float, so the comparison has no tolerance.
  for (QChar sep : {QChar('.'), QChar(',')})
    for (const Case& c : cases)
      EXPECT_EQ(entryFromWord(parameter(c.index), c.word, -7, sep), c.expected)
          << "entry " << c.index << " word " << c.word << " separator " << sep.toLatin1();
}

// Bit 4 alone gives mode 2, bit 5 alone gives mode 1, and neither gives 0. Enable is bit 6, the
// one bit that 0x0146 and 0x00C8 share.
TEST(ParameterTable, FlagsWordFieldsFollowTheirBits) {
  struct Case {
    uint16_t word;
    float mode, enable, alarm, endLimit, inPosition, direction;
  } cases[] = {
      {0x0146, 0, 1, 0, 0, 1, 1},
      {0x0010, 2, 0, 0, 0, 0, 0},
      {0x0020, 1, 0, 0, 0, 0, 0},
      {0x00C8, 0, 1, 1, 1, 0, 0},
      {0x0032, -7, 0, 0, 0, 0, 0},  // both mode bits: the mode entry
                                    // keeps what it held
      {0xFFFF, -7, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // The -7 is what the entry held before. No decoding yields it, so seeing it in the result
    // shows that the entry was left alone.
    auto field = [&](int index) { return entryFromWord(parameter(index), c.word, -7, '.'); };
    EXPECT_EQ(field(23), c.mode) << std::hex << c.word;
    EXPECT_EQ(field(24), c.enable) << std::hex << c.word;
    EXPECT_EQ(field(25), c.alarm) << std::hex << c.word;
    EXPECT_EQ(field(26), c.endLimit) << std::hex << c.word;
    EXPECT_EQ(field(27), c.inPosition) << std::hex << c.word;
    EXPECT_EQ(field(28), c.direction) << std::hex << c.word;
  }
}

// The limit applies after rounding to a whole number: 65535.4 becomes 65535 and fits, while
// 65535.6 becomes 65536 and does not. Likewise -0.4 rounds to zero and fits, but -0.6 rounds to
// -1.
TEST(ParameterTable, EntriesScaleBackToWordsThatMustFit) {
  struct Case {
    int index;
    float entry;
    bool fits;
    float scaled;
  } cases[] = {
      {34, 0.00012f, true, 12}, {46, 8.5f, true, 85},          {30, 0.29f, true, 29},
      {34, 0.9f, false, 90000}, {0, 65535.4f, true, 65535.4f}, {0, 65535.6f, false, 65535.6f},
      {0, -0.4f, true, -0.4f},  {0, -0.6f, false, -0.6f},      {49, 655.35f, true, 65535},
      {22, 326, true, 326},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitsRegister(parameter(c.index), c.entry), c.fits) << c.index << " " << c.entry;
    EXPECT_NEAR(scaledValue(parameter(c.index), c.entry), c.scaled, 1e-2) << c.index;
  }
  // Float scaling may land just beside the whole number, so the word comes from rounding. Cutting
  // off the fraction could turn 29 into 28.
  EXPECT_EQ(std::nearbyint(scaledValue(parameter(34), 0.00012f)), 12);
  EXPECT_EQ(std::nearbyint(scaledValue(parameter(30), 0.29f)), 29);
  // NaN compares false with both limits, so a check that only looked for values outside them would
  // let it through.
  EXPECT_FALSE(fitsRegister(parameter(0), std::nanf("")));
}

TEST(ParameterTable, FirstUnfitEntryFollowsTheWriteOrderAndSkipsViews) {
  SettingsImage image;
  // The default image fits, so the result at the end comes only from the values set below.
  EXPECT_FALSE(firstUnfitEntry(image));
  image[23] = -5;    // a view of the flags word, never written
  image[40] = 1e9f;  // never written
  EXPECT_FALSE(firstUnfitEntry(image));
  image[50] = 1000;  // 100000 after scaling, written last
  image[34] = 0.9f;  // 90000, written at step 29
  // Both entries are too large, but only the one that comes first in the write order is returned.
  EXPECT_EQ(firstUnfitEntry(image), 34);
}

}  // namespace
}  // namespace kestrune
