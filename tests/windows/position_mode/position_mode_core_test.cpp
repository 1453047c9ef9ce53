// The Position Mode window's logic without the window: the input check and its messages, the
// profile register values, the run time and which gains a Start writes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include "windows/position_mode/position_mode_figures.h"
#include "windows/position_mode/position_mode_inputs.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {
namespace {

// The boxes as a second opening shows them with the factory gains: every check passes.
PositionBoxValues acceptedValues() {
  // Boxes not set here stay at 0, as KvffLow and KaffLow do; the input check does not look at
  // those two, so the set still passes.
  PositionBoxValues v{};
  valueOf(v, PositionBox::Velocity) = 300;
  valueOf(v, PositionBox::Acceleration) = 200;
  valueOf(v, PositionBox::Distance) = 40000;
  valueOf(v, PositionBox::Interval) = 100;
  valueOf(v, PositionBox::Repeats) = 1;
  for (PositionBox b : {PositionBox::Kp1, PositionBox::Kvff1, PositionBox::Kd1, PositionBox::Vp1,
                        PositionBox::Vi1, PositionBox::Kaff1, PositionBox::Kp2, PositionBox::Ki2,
                        PositionBox::Kd2, PositionBox::Vp2, PositionBox::Vi2})
    valueOf(v, b) = 100;
  return v;
}

// The numbers in the names follow no pattern that could be computed: Vi1 is Text1(14), after the
// boxes of the move, and Kaff1 is Text5, outside the array. The table therefore pins each pair by
// itself.
TEST(PositionModeBoxes, CarryTheirControlNames) {
  const std::pair<PositionBox, const char*> names[] = {
      {PositionBox::Kp1, "Text1(0)"},       {PositionBox::Kvff1, "Text1(1)"},
      {PositionBox::Kd1, "Text1(2)"},       {PositionBox::Vp1, "Text1(3)"},
      {PositionBox::Velocity, "Text1(9)"},  {PositionBox::Acceleration, "Text1(10)"},
      {PositionBox::Distance, "Text1(11)"}, {PositionBox::Interval, "Text1(12)"},
      {PositionBox::Repeats, "Text1(13)"},  {PositionBox::Vi1, "Text1(14)"},
      {PositionBox::Kp2, "Text1(15)"},      {PositionBox::Ki2, "Text1(16)"},
      {PositionBox::Kd2, "Text1(17)"},      {PositionBox::Vp2, "Text1(18)"},
      {PositionBox::Vi2, "Text1(19)"},      {PositionBox::KvffLow, "Text1(20)"},
      {PositionBox::KaffLow, "Text1(21)"},  {PositionBox::Kaff1, "Text5"},
  };
  for (const auto& [box, name] : names) EXPECT_EQ(positionBoxName(box), name);
}

TEST(PositionModeBoxes, GainRegistersAndEntries) {
  // Box, register, entry: the thirteen gains of the window, the encoder resolution without a
  // box.
  const std::tuple<PositionBox, int, int> expected[] = {
      {PositionBox::Kp1, 6, 5},      {PositionBox::Kvff1, 33, 8}, {PositionBox::Kd1, 8, 7},
      {PositionBox::Vp1, 31, 2},     {PositionBox::Vi1, 32, 3},   {PositionBox::Kaff1, 13, 4},
      {PositionBox::Kp2, 42, 15},    {PositionBox::Ki2, 43, 16},  {PositionBox::Kd2, 44, 17},
      {PositionBox::Vp2, 46, 12},    {PositionBox::Vi2, 47, 13},  {PositionBox::KvffLow, 45, 18},
      {PositionBox::KaffLow, 48, 14}};
  for (const auto& [box, reg, entry] : expected) {
    const GainBox* g = gainOfRegister(static_cast<uint16_t>(reg));
    ASSERT_NE(g, nullptr) << reg;
    EXPECT_EQ(g->box, box) << reg;
    EXPECT_EQ(g->entry, entry) << reg;
  }
  EXPECT_EQ(gainOfRegister(19), nullptr);
  EXPECT_EQ(std::size(kOpeningReads), 14u);
}

TEST(PositionModeBoxes, ValueIsTheLeadingNumberOfTheText) {
  EXPECT_EQ(boxValue("12abc"), 12);
  // Text without a leading number counts as 0, the same as an empty box, so it is left to the
  // range check to refuse it where 0 is not allowed.
  EXPECT_EQ(boxValue("abc"), 0);
  EXPECT_EQ(boxValue(""), 0);
  EXPECT_EQ(boxValue(" 2.5 "), 2.5f);
  // The second argument is the decimal separator; with a comma given, "1,5" reads as 1.5 instead
  // of ending at the comma.
  EXPECT_EQ(boxValue("1,5", ','), 1.5f);
  // 1e99 is beyond what a float holds. It becomes infinity rather than an error, and the range
  // check then refuses it, as the INFINITY case for Distance shows.
  EXPECT_TRUE(std::isinf(boxValue("1e99")));
}

// One box set to one value, with the message the check must give for it.
struct CheckCase {
  PositionBox box;
  float value;
  const char* message;  // nullptr: accepted
};

TEST(PositionModeInputs, EachBoxIsCheckedAgainstItsRange) {
  const CheckCase cases[] = {
      {PositionBox::Velocity, 0, "Volicty value should be an integer value of 1-65535"},
      {PositionBox::Velocity, 0.5f, nullptr},
      {PositionBox::Velocity, 19660, nullptr},
      {PositionBox::Velocity, 19661, "Volicty value should be an integer value of 1-19660"},
      {PositionBox::Velocity, 65536, "Volicty value should be an integer value of 1-65535"},
      {PositionBox::Acceleration, -1, "Acceleration value should be an integer value of 1-65535"},
      {PositionBox::Acceleration, 65535, nullptr},
      {PositionBox::Distance, 0.99f, "Distance value should be an integer value of at least 1"},
      {PositionBox::Distance, 1, nullptr},
      {PositionBox::Distance, 4294967040.0f, nullptr},
      {PositionBox::Distance, 5e9f, "Distance value should be an integer value of 1-4294967040"},
      {PositionBox::Distance, INFINITY,
       "Distance value should be an integer value of 1-4294967040"},
      {PositionBox::Interval, 32768, "Interval value should be an integer value of 1-32767"},
      {PositionBox::Interval, 32767, nullptr},
      {PositionBox::Repeats, 0, "Repeat time value should be an integer value of 1-32767"},
      {PositionBox::Repeats, 32767, nullptr},
      {PositionBox::Kp1, 0,
       "The Kp value of Position Loop 1 should be an integer value of 0-65535"},
      // Above 0, but the word the drive would get is 0: refused like 0 itself.
      {PositionBox::Kp1, 0.3f,
       "The Kp value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Kp1, 0.5f,
       "The Kp value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Kp1, 0.51f, nullptr},
      // The dwell register counts half milliseconds: 0.25 ms would be a dwell of 0.
      {PositionBox::Interval, 0.25f, "Interval value should be an integer value of 1-32767"},
      {PositionBox::Interval, 0.26f, nullptr},
      {PositionBox::Repeats, 0.4f, "Repeat time value should be an integer value of 1-32767"},
      {PositionBox::Repeats, 0.6f, nullptr},
      // At 4000 p/r an acceleration of 5 r/s² or less is a register value of 0.5 or less.
      {PositionBox::Acceleration, 0.0001f,
       "Acceleration value should be an integer value of 6-65535"},
      {PositionBox::Acceleration, 5, "Acceleration value should be an integer value of 6-65535"},
      {PositionBox::Acceleration, 6, nullptr},
      {PositionBox::Velocity, 0.1f, "Volicty value should be an integer value of 1-19660"},
      {PositionBox::Kvff1, 0, nullptr},
      {PositionBox::Kvff1, 65536,
       "The Kvff value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Kd1, -1,
       "The Kd valueof Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Vp1, 70000,
       "The Vp value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Vi1, -0.5f,
       "The Vi value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Kaff1, 65536,
       "The Kaff value of Position Loop 1 should be an integer value of 0-65535"},
      {PositionBox::Kp2, 0, nullptr},
      {PositionBox::Kp2, -1,
       "The Kp value of Position Loop 2 should be an integer value of 0-65535"},
      {PositionBox::Ki2, -1,
       "The Ki value of Position Loop 2 should be an integer value of 0-65535"},
      {PositionBox::Ki2, 65535, nullptr},
      {PositionBox::Kd2, 65536,
       "The Kd valueof Position Loop 2 should be an integer value of 0-65535"},
      {PositionBox::Vp2, -2,
       "The Vp value of Position Loop 2 should be an integer value of 0-65535"},
      {PositionBox::Vi2, 1e6f,
       "The Vi value of Position Loop 2 should be an integer value of 0-65535"},
      // Never written, so never checked.
      {PositionBox::KvffLow, -5, nullptr},
      {PositionBox::KaffLow, 1e9f, nullptr},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(positionBoxName(c.box).toStdString() + " = " + std::to_string(c.value));
    PositionBoxValues v = acceptedValues();
    valueOf(v, c.box) = c.value;
    const auto failure = checkPositionInputs(v, 4000);
    if (!c.message) {
      EXPECT_FALSE(failure) << failure->message.toStdString();
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->box, c.box);
    EXPECT_EQ(failure->message.toStdString(), c.message);
  }
}

// Three boxes are wrong at once and are repaired one by one, so each repair uncovers the next in
// check order: Repeats, then Kp1, then Vi2. They are spoiled in the reverse order, which shows
// that the order of setting them plays no part.
TEST(PositionModeInputs, FirstFailingBoxInCheckOrderWins) {
  PositionBoxValues v = acceptedValues();
  valueOf(v, PositionBox::Vi2) = -1;
  valueOf(v, PositionBox::Kp1) = 0;
  valueOf(v, PositionBox::Repeats) = 0;
  ASSERT_TRUE(checkPositionInputs(v, 4000));
  EXPECT_EQ(checkPositionInputs(v, 4000)->box, PositionBox::Repeats);
  valueOf(v, PositionBox::Repeats) = 1;
  EXPECT_EQ(checkPositionInputs(v, 4000)->box, PositionBox::Kp1);
  valueOf(v, PositionBox::Kp1) = 1;
  EXPECT_EQ(checkPositionInputs(v, 4000)->box, PositionBox::Vi2);
  EXPECT_FALSE(checkPositionInputs(acceptedValues(), 4000));
}

// A register value grows with both the input and the resolution: velocity × resolution / 1200 and
// acceleration × resolution / 40000. A finer encoder therefore lowers the largest input that fits
// a 16-bit word: at 10000 p/r, 7864 rpm gives 65533.3 and 7865 gives 65541.7. Where the word would
// allow more, the ceiling of 65535 stays, as it does for a resolution of 0.
TEST(PositionModeInputs, RegisterLimitsFollowTheEncoderResolution) {
  struct Case {
    float resolution;
    int velocity, acceleration;
  } cases[] = {{4000, 19660, 65535},
               {1200, 65535, 65535},
               {10000, 7864, 65535},
               {65535, 1200, 40000},
               {0, 65535, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    EXPECT_EQ(largestVelocityRpm(c.resolution), c.velocity);
    EXPECT_EQ(largestAccelerationRps2(c.resolution), c.acceleration);
    // The largest accepted value still fits, the next one does not.
    EXPECT_TRUE(fitsRegisterWord(velocityRegisterValue(c.velocity, c.resolution)));
    // At 65535 the limit is the ceiling of the box itself, so the next value up says nothing about
    // the register and is left out.
    if (c.velocity < 65535 && c.resolution > 0) {
      EXPECT_FALSE(fitsRegisterWord(velocityRegisterValue(c.velocity + 1, c.resolution)));
    }
    EXPECT_TRUE(fitsRegisterWord(accelerationRegisterValue(c.acceleration, c.resolution)));
  }
  PositionBoxValues v = acceptedValues();
  // Inside the fixed range of 1-65535, but 40001 × 65535 / 40000 = 65536.6 is too large for the
  // word, so the message must carry the limit for this resolution.
  valueOf(v, PositionBox::Acceleration) = 40001;
  ASSERT_TRUE(checkPositionInputs(v, 65535));
  EXPECT_EQ(checkPositionInputs(v, 65535)->message,
            "Acceleration value should be an integer value of 1-40000");
  // The smallest values whose register value is not 0 follow the resolution too.
  EXPECT_EQ(smallestAccelerationRps2(4000), 6);
  // 1 × 65535 / 40000 = 1.64 already gives a word other than 0, so the lower limit falls to 1.
  EXPECT_EQ(smallestAccelerationRps2(65535), 1);
  EXPECT_EQ(smallestVelocityRpm(4000), 1);
  // 7 × 100 / 1200 = 0.58 rounds to 1, while 6 gives exactly 0.5, which counts as 0.
  EXPECT_EQ(smallestVelocityRpm(100), 7);
  valueOf(v, PositionBox::Acceleration) = 200;
  // By the same scaling the acceleration of 200 also comes to 0.5 at 100 p/r, so the velocity
  // message expected below depends on velocity being checked before acceleration.
  valueOf(v, PositionBox::Velocity) = 6;
  ASSERT_TRUE(checkPositionInputs(v, 100));
  EXPECT_EQ(checkPositionInputs(v, 100)->message,
            "Volicty value should be an integer value of 7-65535");
}

TEST(PositionModeProfile, RegisterValuesOfTheMove) {
  const auto writes = profileWrites({300, 200, 40000, 100}, 1, 4000, 20);
  // Register and value in the order they are sent. Register 22 holds the velocity, 300 × 4000 /
  // 1200 = 1000; 23 and 24 hold the high and low words of the distance; 9, whose value 2 starts
  // the move, comes last so that the profile is complete by then.
  const std::pair<int, float> expected[] = {{19, 4000},  {22, 1000}, {21, 20}, {23, 0},
                                            {24, 40000}, {27, 200},  {25, 1},  {26, 20},
                                            {17, 145},   {20, 200},  {9, 2}};
  // Equal lengths are required before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(writes.size(), std::size(expected));
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].reg, expected[i].first) << i;
    EXPECT_EQ(writes[i].value, expected[i].second) << i;
  }
}

// The high word counts whole blocks of 65536 and the low word is what remains: 100000 = 1 × 65536
// + 34464. The high word is taken from the rounded distance, so 65535.5 already counts as 65536
// and leaves a low word of -0.5. The last case is the largest float below 2^32, 65535 × 65536 +
// 65280.
TEST(PositionModeProfile, DistanceSplitsIntoTwoWords) {
  struct Case {
    float distance, high, low;
  } cases[] = {{40000, 0, 40000},  {100000, 1, 34464},           {65535, 0, 65535},
               {65536, 1, 0},      {65535.5f, 1, -0.5f},         {65536.5f, 1, 0.5f},
               {16777216, 256, 0}, {4294967040.0f, 65535, 65280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(distanceHighWord(c.distance), c.high);
    EXPECT_NEAR(distanceLowWord(c.distance), c.low, 1e-3);
    // This has to hold for the remainder of -0.5 too, which rounds to 0 and so still fits a word.
    EXPECT_TRUE(fitsRegisterWord(distanceLowWord(c.distance)));
  }
  // 5e9 / 65536 is about 76294, more than a word holds; an oversized distance shows up in its high
  // word.
  EXPECT_FALSE(fitsRegisterWord(distanceHighWord(5e9f)));
}

// One repeat is a move out and a move back, each made of the travel time, one ramp time and the
// interval. For the first case 40000 pulses are 10 revolutions, 2000 ms at 5 r/s; the ramp takes 5
// / 200 s = 25 ms and the interval 100 ms, so 2 × 2125 = 4250 ms. Repeats multiply this, and a
// higher resolution shortens it because the same pulses are fewer revolutions.
TEST(PositionModeProfile, RunTime) {
  struct Case {
    PulseGeneratorSettings pulse;
    float repeats, resolution, ms;
  } cases[] = {
      {{300, 200, 40000, 100}, 1, 4000, 4250},
      {{600, 100, 100000, 50}, 3, 4000, 15900},
      {{300, 200, 80000, 100}, 2, 4000, 16500},
      {{300, 200, 40000, 100}, 1, 10000, 1850},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_NEAR(runTimeMs(c.pulse, c.repeats, c.resolution), c.ms, 0.01);
  }
}

TEST(PositionModeGains, OnlyChangedGainsAndAlwaysKaffAreWritten) {
  PositionBoxValues v = acceptedValues();
  GainValues last{};
  // The last written gains equal the boxes here, so nothing counts as changed. Both arrays share
  // the index of kGainBoxes.
  for (int g = 0; g < kGainCount; ++g) last[g] = valueOf(v, kGainBoxes[g].box);

  // Turns each write into its register number, since a write carries just the index of its gain.
  auto registers = [](const std::vector<GainWrite>& writes) {
    std::vector<int> r;
    for (const GainWrite& w : writes) r.push_back(kGainBoxes[w.gain].reg);
    return r;
  };
  // With nothing changed, register 13, the Kaff of loop 1, still goes out.
  EXPECT_EQ(registers(gainWrites(v, last)), std::vector<int>{13});

  valueOf(v, PositionBox::Vi2) = 7;
  // The input check would refuse 0.5 for this box; choosing the writes does no checking or
  // rounding, so the value comes through as it is.
  valueOf(v, PositionBox::Kp1) = 0.5f;
  valueOf(v, PositionBox::KvffLow) = 3;  // the feed-forward boxes of loop 2 are never written
  valueOf(v, PositionBox::Kaff1) = 9;
  const auto writes = gainWrites(v, last);
  // The writes keep a fixed order whatever order the boxes were edited in: Kp1, then Vi2, with
  // Kaff1 at the end.
  EXPECT_EQ(registers(writes), (std::vector<int>{6, 47, 13}));
  EXPECT_EQ(writes[0].value, 0.5f);
  EXPECT_EQ(writes[1].value, 7);
  EXPECT_EQ(writes[2].value, 9);
}

// Peaks are taken from absolute values, so a negative extreme counts, and current samples are
// divided by 1000 to give amperes: the single sample of -1500 among 200s becomes 1.50 A. The RMS
// runs over all 200 samples, so one spike of 80 gives 80 / √200 = 5.66.
TEST(PositionModeFigures, PeakAndRmsFollowingErrorAndPeakCurrent) {
  // The two functions give the sample at an index, so a case describes its waveform instead of
  // listing it.
  struct Case {
    const char* what;
    std::function<float(int)> error, current;
    float peak, rms, peakCurrent;
    const char* text;
  };
  const Case cases[] = {
      {"at rest", [](int) { return 0.0f; }, [](int) { return 0.0f; }, 0, 0, 0,
       "Following error: peak 0 p, RMS 0.0 p   Peak current: 0.00 A"},
      {"square wave of ±3 p", [](int i) { return i % 2 ? 3.0f : -3.0f; },
       [](int i) { return i == 17 ? -1500.0f : 200.0f; }, 3, 3, 1.5f,
       "Following error: peak 3 p, RMS 3.0 p   Peak current: 1.50 A"},
      // A ramp 0..199: RMS = sqrt(199 × 399 / 6) = 115.04.
      {"ramp", [](int i) { return static_cast<float>(i); }, [](int i) { return 5.0f * i - 500.0f; },
       199, 115.04f, 0.5f, "Following error: peak 199 p, RMS 115.0 p   Peak current: 0.50 A"},
      {"one negative spike", [](int i) { return i == 50 ? -80.0f : 0.0f; },
       [](int) { return -2345.6f; }, 80, 80 / std::sqrt(200.0f), 2.3456f,
       "Following error: peak 80 p, RMS 5.7 p   Peak current: 2.35 A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Samples error{}, current{};
    for (int i = 0; i < kSamples; ++i) {
      error[i] = c.error(i);
      current[i] = c.current(i);
    }
    const PositionFigures f = positionFigures(error, current);
    EXPECT_NEAR(f.peakFollowingError, c.peak, 1e-4);
    // Looser than the peaks because the expected RMS of the ramp is itself written to two
    // decimals.
    EXPECT_NEAR(f.rmsFollowingError, c.rms, 1e-2);
    EXPECT_NEAR(f.peakCurrentA, c.peakCurrent, 1e-4);
    EXPECT_EQ(positionFiguresText(f).toStdString(), c.text);
  }
  // Halves round away from zero: 12.5 shows as 13 and 4.25 as 4,3, where rounding to even would
  // give 12 and 4,2. The float nearest 1.005 lies slightly below it and must still show as 1,01.
  // The separator changes the decimals of all the figures.
  EXPECT_EQ(positionFiguresText({12.5f, 4.25f, 1.005f}, ','),
            "Following error: peak 13 p, RMS 4,3 p   Peak current: 1,01 A");
}

}  // namespace
}  // namespace kestrune
