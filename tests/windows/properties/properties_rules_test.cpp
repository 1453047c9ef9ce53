// The Properties window's rules without a window: the checks of OK with their messages and
// order, the flags word and the writes OK makes, the operating mode's effect on the main
// window, the current-limit conversions, the analog-input writes and the order of the
// opening's reads.
#include "windows/properties/properties_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "settings/parameter_table.h"

namespace kestrune {
namespace {

// Values every check accepts.
PropertiesInput goodInput() {
  // These values must stay in step with readAsGood(), which holds the same settings as register
  // words: 14.14 A is 1414 there and 4.71 A is 471. Change one side alone and the "nothing
  // changed" case of the OK writes would see a difference and expect too little. The two flags for
  // hidden current boxes are left at their defaults, and the "hidden" cases clear them.
  PropertiesInput in;
  in.polePairs = 4;
  in.denominator = 1;
  in.numerator = 1;
  in.followingErrorLimit = 30000;
  in.encoderResolution = 10000;
  in.peakCurrent = 14.14;
  in.continuousCurrent = 4.71;
  return in;
}

// One row of the boundary table. `change` is applied to a fresh goodInput(), so a refusal can come
// from no field but the one altered, and `what` labels the row when an expectation fails.
struct CheckCase {
  const char* what;
  std::function<void(PropertiesInput&)> change;
  std::optional<PropertiesField> refused;  // nullopt: accepted
};

// Infinity passes a test that has just a lower bound, so the rows using it prove that an upper
// bound is applied as well, before the value is turned into a register word.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The wording is spelled out here instead of being taken from the rules, so any change to a
// message fails the test. It is matched character for character, the leading space of the first
// text included. A field added to the enumeration without a case here falls through to the empty
// string and will not match its message.
const char* messageOf(PropertiesField f) {
  switch (f) {
    case PropertiesField::PolePairs:
      return " Motor Pole Pair value should be an integer value great than 1";
    case PropertiesField::Denominator:
      return "Denominator should be an integer value of 1-255";
    case PropertiesField::Numerator:
      return "Nominator should be an integer value of 1-255";
    case PropertiesField::FollowingErrorLimit:
      return "Position Following Error Limit value should be an integer value of 0-65,535";
    case PropertiesField::EncoderResolution:
      return "Encoder Resolution value should be an integer value of 400-60,000";
    case PropertiesField::PeakCurrent:
      return "Peak Current Limit value should be 1-16A";
    case PropertiesField::ContinuousCurrent:
      return "The Continuous Current value should be 0.35-6A";
  }
  return "";
}

using F = PropertiesField;

// Tries the limits of each field from both sides. Whole-number fields are judged by the value
// after rounding: a denominator of 0.4 becomes 0 and is refused, while 0.6 becomes 1 and passes.
// The currents are judged with their fractions, so a peak of 0.99 is refused although it would
// round to 1.
TEST(PropertiesChecks, BoundaryValuesOfEveryField) {
  const CheckCase cases[] = {
      {"good values", [](PropertiesInput&) {}, std::nullopt},
      {"pole pairs 1", [](auto& in) { in.polePairs = 1; }, F::PolePairs},
      {"pole pairs 0 (empty box)", [](auto& in) { in.polePairs = 0; }, F::PolePairs},
      {"pole pairs 2", [](auto& in) { in.polePairs = 2; }, std::nullopt},
      {"pole pairs 2.5", [](auto& in) { in.polePairs = 2.5; }, std::nullopt},
      // Would reach the drive as 1 pole pair.
      {"pole pairs 1.2", [](auto& in) { in.polePairs = 1.2; }, F::PolePairs},
      {"pole pairs 65535", [](auto& in) { in.polePairs = 65535; }, std::nullopt},
      // Beyond a register word the request could not even be built.
      {"pole pairs 65536", [](auto& in) { in.polePairs = 65536; }, F::PolePairs},
      {"pole pairs huge exponent", [](auto& in) { in.polePairs = kInf; }, F::PolePairs},
      {"denominator 0", [](auto& in) { in.denominator = 0; }, F::Denominator},
      {"denominator 0.4 (written as 0)", [](auto& in) { in.denominator = 0.4; }, F::Denominator},
      {"denominator 0.6", [](auto& in) { in.denominator = 0.6; }, std::nullopt},
      {"denominator 255", [](auto& in) { in.denominator = 255; }, std::nullopt},
      {"denominator 255.5", [](auto& in) { in.denominator = 255.5; }, F::Denominator},
      {"denominator 256", [](auto& in) { in.denominator = 256; }, F::Denominator},
      {"denominator infinite", [](auto& in) { in.denominator = kInf; }, F::Denominator},
      {"numerator 0", [](auto& in) { in.numerator = 0; }, F::Numerator},
      {"numerator 1", [](auto& in) { in.numerator = 1; }, std::nullopt},
      {"numerator 255", [](auto& in) { in.numerator = 255; }, std::nullopt},
      {"numerator 256", [](auto& in) { in.numerator = 256; }, F::Numerator},
      {"following error -1", [](auto& in) { in.followingErrorLimit = -1; }, F::FollowingErrorLimit},
      {"following error 0", [](auto& in) { in.followingErrorLimit = 0; }, std::nullopt},
      {"following error 65535", [](auto& in) { in.followingErrorLimit = 65535; }, std::nullopt},
      {"following error 65536", [](auto& in) { in.followingErrorLimit = 65536; },
       F::FollowingErrorLimit},
      {"following error infinite", [](auto& in) { in.followingErrorLimit = kInf; },
       F::FollowingErrorLimit},
      {"encoder 399", [](auto& in) { in.encoderResolution = 399; }, F::EncoderResolution},
      {"encoder 400", [](auto& in) { in.encoderResolution = 400; }, std::nullopt},
      {"encoder 60000", [](auto& in) { in.encoderResolution = 60000; }, std::nullopt},
      {"encoder 60001", [](auto& in) { in.encoderResolution = 60001; }, F::EncoderResolution},
      {"peak 0.99", [](auto& in) { in.peakCurrent = 0.99; }, F::PeakCurrent},
      {"peak 1", [](auto& in) { in.peakCurrent = 1; }, std::nullopt},
      {"peak 16", [](auto& in) { in.peakCurrent = 16; }, std::nullopt},
      {"peak 16.01", [](auto& in) { in.peakCurrent = 16.01; }, F::PeakCurrent},
      {"peak hidden, any value",
       [](auto& in) {
         // 99 lies far outside 1-16, so the row passes only if a hidden box is skipped altogether.
         in.peakCurrent = 99;
         in.peakCurrentShown = false;
       },
       std::nullopt},
      {"continuous 0.34", [](auto& in) { in.continuousCurrent = 0.34; }, F::ContinuousCurrent},
      {"continuous 0.35", [](auto& in) { in.continuousCurrent = 0.35; }, std::nullopt},
      {"continuous 6", [](auto& in) { in.continuousCurrent = 6; }, std::nullopt},
      {"continuous 6.01", [](auto& in) { in.continuousCurrent = 6.01; }, F::ContinuousCurrent},
      {"continuous hidden, any value",
       [](auto& in) {
         // 0 is below the minimum of 0.35 and would be refused in a visible box.
         in.continuousCurrent = 0;
         in.continuousCurrentShown = false;
       },
       std::nullopt},
  };
  for (const CheckCase& c : cases) {
    PropertiesInput in = goodInput();
    c.change(in);
    const auto invalid = firstInvalidField(in);
    // Both optionals must agree before either is dereferenced below; the ASSERT leaves the test at
    // the first mismatch.
    ASSERT_EQ(invalid.has_value(), c.refused.has_value()) << c.what;
    if (!invalid) continue;
    EXPECT_EQ(invalid->field, *c.refused) << c.what;
    // The messages are C strings: EXPECT_STREQ compares their characters, where EXPECT_EQ would
    // compare addresses.
    EXPECT_STREQ(invalid->message, messageOf(*c.refused)) << c.what;
  }
  EXPECT_STREQ(kInvalidValueTitle, "Invalid Value");
}

TEST(PropertiesChecks, TheFirstFailingFieldInOrderIsReported) {
  PropertiesInput in{};  // every box empty
  const F order[] = {F::PolePairs,           F::Denominator,       F::Numerator,
                     F::FollowingErrorLimit, F::EncoderResolution, F::PeakCurrent,
                     F::ContinuousCurrent};
  // An empty box counts as 0, which is a valid following-error limit, so this field needs a
  // negative value to fail like the others.
  in.followingErrorLimit = -1;
  // Mend the fields one by one: each time the next one in the order is reported.
  const std::function<void(PropertiesInput&)> mend[] = {
      [](auto& i) { i.polePairs = 2; },           [](auto& i) { i.denominator = 1; },
      [](auto& i) { i.numerator = 1; },           [](auto& i) { i.followingErrorLimit = 0; },
      [](auto& i) { i.encoderResolution = 400; }, [](auto& i) { i.peakCurrent = 1; },
      [](auto& i) { i.continuousCurrent = 1; }};
  // `order` and `mend` run in parallel and must list the fields in the same sequence. On pass k
  // the fields before k are already mended and the rest still fail; at k = 3, for example, pole
  // pairs and both gear values are good and the limit of -1 is the first one left.
  for (size_t k = 0; k < std::size(order); ++k) {
    const auto invalid = firstInvalidField(in);
    ASSERT_TRUE(invalid.has_value()) << k;
    EXPECT_EQ(invalid->field, order[k]) << k;
    mend[k](in);
  }
  EXPECT_FALSE(firstInvalidField(in).has_value());
}

// Goes through all 65536 flag words, because the bits the window does not own must survive an OK
// whatever the drive had in them.
TEST(PropertiesFlags, OnlyTheFourOptionBitsChangeWhateverTheWordHeld) {
  // Together 0xC6: falling edge, positive direction, enable high and alarm active low, in that
  // order.
  constexpr uint16_t kOptionBits = 0x02 | 0x04 | 0x40 | 0x80;
  // The counter is wider than the word on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
  // the loop would not end.
  for (uint32_t w = 0; w <= 0xFFFF; ++w) {
    const auto word = static_cast<uint16_t>(w);
    // Reading the options and composing them again gives the word back.
    ASSERT_EQ(composeFlags(word, signalOptionsOf(word)), word) << w;
    // Steps of 5 give 0000, 0101, 1010 and 1111, so each option is tried both on and off without
    // running all sixteen combinations for every word.
    for (int o = 0; o < 16; o += 5) {
      const SignalOptions options{(o & 1) != 0, (o & 2) != 0, (o & 4) != 0, (o & 8) != 0};
      const uint16_t out = composeFlags(word, options);
      ASSERT_EQ(out & ~kOptionBits, word & ~kOptionBits) << w;
    }
  }
}

// The round trip above would still succeed if reading and composing swapped two options in the
// same way, so this test ties each option to its own bit. It starts from 0x01FF, where all four
// bits are set, so an option that is off has to clear its bit: 0x01FF without 0xC6 is 0x0139, and
// the falling edge adds 0x02 to give 0x013B.
TEST(PropertiesFlags, EachOptionSetsItsOwnBit) {
  struct Case {
    SignalOptions options;
    uint16_t expected;
  } cases[] = {
      {{false, false, false, false}, 0x0139},  // "Up-rising Edge", "Negative", Low, Active High
      {{true, false, false, false}, 0x013B},   // "Falling Edge"
      {{false, true, false, false}, 0x013D},   // "Positive"
      {{false, false, true, false}, 0x0179},   // Enable "High Level"
      {{false, false, false, true}, 0x01B9},   // "Active Low"
      {{true, true, true, true}, 0x01FF},
  };
  for (const Case& c : cases) EXPECT_EQ(composeFlags(0x01FF, c.options), c.expected);
  // 0x0146 is 0x100 + 0x40 + 0x04 + 0x02; bit 0x80 is clear, hence an alarm that is not active
  // low.
  const SignalOptions o = signalOptionsOf(0x0146);  // the factory word
  EXPECT_TRUE(o.fallingEdge);
  EXPECT_TRUE(o.positive);
  EXPECT_TRUE(o.enableHigh);
  EXPECT_FALSE(o.alarmActiveLow);
}

// The mode sits in the two bits 0x30. The rows 0x01CF and 0xFFDF set many other bits around them
// to show that those have no say.
TEST(PropertiesFlags, OperatingModeAndTheMainWindowsCommands) {
  struct Case {
    uint16_t flags;
    OperatingMode mode;
    // true enables the command, false disables it, and nullopt leaves it as it stands. Position
    // mode therefore gives back the button and the position loop but does not touch the
    // current-loop menu item.
    std::optional<bool> button, currentLoopMenu, positionLoopMenu;
  } cases[] = {
      {0x0000, OperatingMode::Position, true, std::nullopt, true},
      {0x01CF, OperatingMode::Position, true, std::nullopt, true},
      {0x0010, OperatingMode::Velocity, false, false, false},
      {0xFFDF, OperatingMode::Velocity, false, false, false},
      {0x0020, OperatingMode::Torque, std::nullopt, std::nullopt, std::nullopt},
      {0x0030, OperatingMode::None, std::nullopt, std::nullopt, std::nullopt},
      {0x0032, OperatingMode::None, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operatingModeOf(c.flags), c.mode) << c.flags;
    const ModeCommandStates s = modeCommandStates(c.flags);
    EXPECT_EQ(s.currentLoopButton, c.button) << c.flags;
    EXPECT_EQ(s.currentLoopMenu, c.currentLoopMenu) << c.flags;
    EXPECT_EQ(s.positionLoopMenu, c.positionLoopMenu) << c.flags;
  }
}

TEST(PropertiesConversions, CurrentLimitsAndScaledReadings) {
  EXPECT_FLOAT_EQ(ampsFromHundredths(1414), 14.14f);
  EXPECT_FLOAT_EQ(ampsFromHundredths(35), 0.35f);
  EXPECT_FLOAT_EQ(ampsFromHundredths(0), 0.0f);
  EXPECT_FLOAT_EQ(ampsFromHundredths(65535), 655.35f);
  // Amperes become whole hundredths by rounding: 0.354 gives 35 and 5.999 gives 600. Half a
  // hundredth goes up, as 14.145 shows: 1414.5 becomes 1415, where rounding ties to even would
  // give 1414.
  struct Case {
    double amps;
    int hundredths;
  } cases[] = {{0.35, 35},   {16, 1600},     {1, 100},    {4.71, 471},
               {2.675, 268}, {14.145, 1415}, {0.354, 35}, {5.999, 600}};
  for (const Case& c : cases) EXPECT_EQ(hundredthsFromAmps(c.amps), c.hundredths) << c.amps;

  // The register word is divided by the second argument: 12345 / 100000 is 0.12345, and 85 / 10 is
  // 8.5.
  EXPECT_FLOAT_EQ(scaledReading(300, 100, 2), 3.0f);
  EXPECT_FLOAT_EQ(scaledReading(12345, 100000, 6), 0.12345f);
  EXPECT_FLOAT_EQ(scaledReading(85, 10, 1), 8.5f);
  EXPECT_FLOAT_EQ(scaledReading(507, 1000, 3), 0.507f);
  EXPECT_FLOAT_EQ(scaledReading(2850, 100, 2), 28.5f);

  // The rounded value decides, not the typed one: 65535.4 still becomes 65535, while -0.6 becomes
  // -1 and is refused.
  EXPECT_TRUE(fitsRegisterWord(0));
  EXPECT_TRUE(fitsRegisterWord(65535.4));
  EXPECT_FALSE(fitsRegisterWord(65535.5));  // a tie goes to the even 65536
  EXPECT_FALSE(fitsRegisterWord(-0.6));
  EXPECT_FALSE(fitsRegisterWord(kInf));
}

TEST(PropertiesReadings, RegistersInTheOrderTheWindowReadsThem) {
  // Listed by register address and looked up through the parameter table, so a wrong address in
  // the table fails here as well as a wrong order.
  const int expected[] = {0xFC, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0x22, 0x0E, 0x0F, 0x12, 0x13,
                          0x38, 0xFF, 0x28, 0x29, 0x27, 0x33, 0x37, 0x3A, 0xF5, 0xF6};
  const auto readings = openingReadings();
  // Equal sizes are required first, since the loop indexes `expected` by the position in
  // `readings`.
  ASSERT_EQ(readings.size(), std::size(expected));
  for (size_t i = 0; i < readings.size(); ++i)
    EXPECT_EQ(parameter(readings[i].entry).reg, expected[i]) << i;
  // The fields OK compares with what was read: pole pairs, gear, limits, flags, currents.
  int recorded = 0;
  // `recorded` is a bool and adds 1 for each reading that is kept for comparison. The same eight
  // entries make up readAsGood().
  for (const FieldReading& r : readings) recorded += r.recorded;
  EXPECT_EQ(recorded, 8);
}

// What the opening of the window tests read: goodInput() as words, and the flags 0x146.
OpeningRecord readAsGood() {
  // The current limits are held as raw words in hundredths of an ampere, not in amperes.
  return {{kEntryMotorPolePairs, 4},        {kEntryGearNumerator, 1},
          {kEntryGearDenominator, 1},       {kEntryFollowingErrorLimit, 30000},
          {kEntryEncoderResolution, 10000}, {kEntryMaxCurrent, 1414},
          {kEntryRatedCurrent, 471},        {kEntryFlags, 0x146}};
}

// 0x146 as the options show it.
const SignalOptions kOptionsAsRead{true, true, true, false};

// A PropertiesWrite in comparable form, with the entry replaced by its register. `word` goes to
// the drive and `entryValue` to the settings image; they differ for currents, 1050 against 10.5.
// The defaulted comparison is exact even for the floats.
struct Write {
  int reg;
  float word;
  float entryValue;
  bool committed;
  bool operator==(const Write&) const = default;
};

// The check inside is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
std::vector<Write> writesOf(const std::vector<PropertiesWrite>& writes) {
  std::vector<Write> out;
  for (const PropertiesWrite& w : writes) {
    EXPECT_EQ(w.recorded, w.word) << w.entry;  // what was written is what OK compares with next
    out.push_back({parameter(w.entry).reg, w.word, w.entryValue, w.committed});
  }
  return out;
}

// Expects pole pairs, the two currents, the gear, the following-error limit and the encoder
// resolution in that order, each one left out if it equals the record. The flags word comes last
// and is written even when no option changed.
TEST(PropertiesOkWrites, EachChangedFieldInOrderThenAlwaysTheFlagsWord) {
  const Write flagsAsRead{0xFF, 0x146, 0x146, false};
  const struct {
    const char* what;
    std::function<void(PropertiesInput&)> change;
    SignalOptions options;
    std::vector<Write> expected;
  } cases[] = {
      {"nothing changed", [](PropertiesInput&) {}, kOptionsAsRead, {flagsAsRead}},
      {"every field changed",
       [](PropertiesInput& in) {
         in.polePairs = 2;
         in.peakCurrent = 10.5;
         // 345.6 hundredths round to 346, and the entry takes the rounded 3.46, not the 3.456 that
         // was typed.
         in.continuousCurrent = 3.456;
         // Denominator and numerator get different values so that swapping their registers would
         // show.
         in.denominator = 5;
         in.numerator = 9;
         in.followingErrorLimit = 0;
         in.encoderResolution = 2500;
       },
       {false, true, true, false},
       {{0x22, 2, 2, true},
        {0xF5, 1050, 10.5f, true},
        {0xF6, 346, 3.46f, true},
        {0x0E, 5, 5, true},  // the window's "Denominator"
        {0x0F, 9, 9, true},
        {0x12, 0, 0, true},
        {0x13, 2500, 2500, true},
        {0xFF, 0x144, 0x144, false}}},
      {"a fraction is sent for the link to round; the entry keeps it",
       [](PropertiesInput& in) { in.polePairs = 2.5; },
       kOptionsAsRead,
       {{0x22, 2.5f, 2.5f, true}, flagsAsRead}},
      {"a current equal in hundredths is not written",
       [](PropertiesInput& in) { in.peakCurrent = 14.144; },
       kOptionsAsRead,
       {flagsAsRead}},
      {"hidden current limits are neither compared nor written",
       [](PropertiesInput& in) {
         // Both hidden values differ from the record as well as being out of range, so comparing
         // either would add a write to the expected list.
         in.peakCurrent = 99;
         in.peakCurrentShown = false;
         in.continuousCurrent = 0;
         in.continuousCurrentShown = false;
       },
       kOptionsAsRead,
       {flagsAsRead}},
      {"the options turned over",
       [](PropertiesInput&) {},
       {false, false, false, true},
       {{0xFF, 0x180, 0x180, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PropertiesInput in = goodInput();
    c.change(in);
    EXPECT_EQ(writesOf(okWrites(in, readAsGood(), c.options)), c.expected);
  }
}

// With an empty record the eight possible writes shrink by one: the limit of 0 equals the assumed
// 0.
TEST(PropertiesOkWrites, AFieldWhoseReadIsNotOnRecordIsComparedWithZero) {
  PropertiesInput in = goodInput();
  in.followingErrorLimit = 0;
  const auto writes = writesOf(okWrites(in, {}, kOptionsAsRead));
  // Everything differs from nothing but the following-error limit of 0; the flags word starts
  // from 0 too.
  ASSERT_EQ(writes.size(), 7u);
  EXPECT_EQ(writes[0].reg, 0x22);
  for (const Write& w : writes) EXPECT_NE(w.reg, 0x12);
  // 0x46 is 0x02 + 0x04 + 0x40, the three options that are on; the 0x100 of the usual word is lost
  // because nothing was read to keep it from.
  EXPECT_EQ(writes.back(), (Write{0xFF, 0x46, 0x46, false}));  // only the options' bits
}

TEST(PropertiesAnalogWrites, EnteredValuesAndTheirRegisterWords) {
  const struct {
    int entry;
    double typed;
    // Both are present or both absent; absent means the value does not fit a register word and
    // must be refused. For the peak current the limit applies to the tenths: 6553.5 A gives 65535
    // and fits, 9999 A gives 99990 and does not.
    std::optional<float> entryValue, word;
  } cases[] = {
      {kEntryAnalogOffset, 25, 25, 25},
      {kEntryMaxVelocity, 2500, 2500, 2500},
      {kEntryMaxVelocity, 65535, 65535, 65535},
      {kEntryMaxVelocity, 65536, std::nullopt, std::nullopt},
      {kEntryAnalogOffset, -1, std::nullopt, std::nullopt},
      // The peak current in amperes, rounded to a tenth and sent in tenths.
      {kEntryPeakCurrent, 8.46, 8.5f, 85},
      {kEntryPeakCurrent, 6553.5, 6553.5f, 65535},
      {kEntryPeakCurrent, 9999, std::nullopt, std::nullopt},
      {kEntryPeakCurrent, kInf, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << " " << c.typed);
    const std::optional<AnalogWrite> w = analogWrite(c.entry, c.typed);
    ASSERT_EQ(w.has_value(), c.word.has_value());
    if (!w) continue;
    EXPECT_FLOAT_EQ(w->entryValue, *c.entryValue);
    EXPECT_FLOAT_EQ(w->word, *c.word);
  }
}

TEST(PropertiesReadings, PlainWordsAndScaledReadings) {
  // The same word goes through every reading, so the expected value exposes the divisor used: 100
  // for the phase resistance, 1000 for the torque constant, 10 for the peak current and none for
  // the flags.
  const struct {
    int entry;
    float value;  // of the word 12345
  } cases[] = {{kEntryMotorRatedPower, 12345},  {kEntryPhaseResistance, 123.45f},
               {kEntryTorqueConstant, 12.345f}, {kEntryMotorInertia, 0.12345f},
               {kEntryPeakCurrent, 1234.5f},    {kEntryEncoderResolution, 12345},
               {kEntryMaxCurrent, 123.45f},     {kEntryFlags, 12345}};
  const auto readings = openingReadings();
  for (const auto& c : cases) {
    // Found by entry, so this test does not depend on the order of the reads.
    const auto r = std::find_if(readings.begin(), readings.end(),
                                [&c](const FieldReading& f) { return f.entry == c.entry; });
    // Must stop here if the entry is missing, because the end iterator may not be dereferenced.
    ASSERT_NE(r, readings.end()) << c.entry;
    EXPECT_FLOAT_EQ(readingValue(*r, 12345), c.value) << c.entry;
  }
}

}  // namespace
}  // namespace kestrune
