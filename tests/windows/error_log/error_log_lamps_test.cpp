// The Error Log's lamps as values: which lamp shows which bit, the colours a read gives them,
// the order of a blink pass and the close request it defers.
#include "windows/error_log/error_log_lamps.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

std::vector<int> blinkOrder(const Lamps& lamps) {
  std::vector<int> bits;
  for (auto b = nextBlinkingBit(lamps, 0); b; b = nextBlinkingBit(lamps, *b + 1))
    bits.push_back(*b);
  return bits;
}

std::vector<int> redLamps(const Lamps& lamps) {
  std::vector<int> red;
  for (int i = 0; i < kLampCount; ++i)
    if (lamps[static_cast<size_t>(i)] == Lamp::Red) red.push_back(i);
  return red;
}

TEST(ErrorLogLamps, SixteenLampsPerEntryAllGreenBeforeTheFirstRead) {
  EXPECT_EQ(kLampCount, 160);
  EXPECT_EQ(lampIndex(0, 0), 0);
  EXPECT_EQ(lampIndex(0, 9), 9);
  EXPECT_EQ(lampIndex(3, 6), 54);
  EXPECT_EQ(lampIndex(9, 15), 159);
  EXPECT_TRUE(redLamps(allGreenLamps()).empty());
}

TEST(ErrorLogLamps, AReadColoursBitsZeroToNineOfEveryEntry) {
  struct Case {
    const char* what;
    FaultHistory history;
    std::vector<int> red;
  };
  const Case cases[] = {
      {"nothing recorded", {}, {}},
      {"over-current and EEPROM in the newest entry", {0x0201}, {0, 9}},
      {"a following error three entries back", {0, 0, 0, 0x0040}, {54}},
      {"bits 10..15 are no kind", {0xFC00, 0xFC00, 0, 0, 0, 0, 0, 0, 0, 0xFC00}, {}},
      {"every bit of the oldest entry",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF},
       {144, 145, 146, 147, 148, 149, 150, 151, 152, 153}},
  };
  for (const Case& c : cases) {
    Lamps lamps = allGreenLamps();
    paintLamps(lamps, c.history);
    EXPECT_EQ(redLamps(lamps), c.red) << c.what;
  }
}

TEST(ErrorLogLamps, AReadRepaintsRedLampsGreenButNeverTouchesTheUnshownBits) {
  Lamps lamps = allGreenLamps();
  lamps[lampIndex(2, 12)] = Lamp::Red;  // no read ever colours this one
  paintLamps(lamps, {0x0003, 0, 0x0004});
  EXPECT_EQ(redLamps(lamps), (std::vector<int>{0, 1, 34, 44}));
  paintLamps(lamps, {0x0002});
  EXPECT_EQ(redLamps(lamps), (std::vector<int>{1, 44}));
}

TEST(ErrorLogLamps, ABlinkPassWalksTheNewestEntryTopToBottom) {
  Lamps lamps = allGreenLamps();
  EXPECT_TRUE(blinkOrder(lamps).empty());
  paintLamps(lamps, {0x0201, 0x0040, 0, 0x0008});
  EXPECT_EQ(blinkOrder(lamps), (std::vector<int>{0, 9}));  // the older entries stay steady
  EXPECT_EQ(nextBlinkingBit(lamps, 1), 9);
  EXPECT_EQ(nextBlinkingBit(lamps, 10), std::nullopt);
  paintLamps(lamps, {0x03FF});
  EXPECT_EQ(blinkOrder(lamps), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  paintLamps(lamps, {0xFC00});
  EXPECT_TRUE(blinkOrder(lamps).empty());
}

TEST(ErrorLogLamps, TheMaskPenAndsTheFillWithTheBackground) {
  EXPECT_EQ(lampFill(Lamp::Red), (Rgb{255, 0, 0}));
  EXPECT_EQ(lampFill(Lamp::Green), (Rgb{0, 255, 0}));
  EXPECT_EQ(maskPen(kLampRed, {255, 255, 255}), kLampRed);
  EXPECT_EQ(maskPen(kLampRed, {239, 239, 239}), (Rgb{239, 0, 0}));
  EXPECT_EQ(maskPen(kLampGreen, {212, 208, 200}), (Rgb{0, 208, 0}));
  EXPECT_EQ(maskPen({0x5A, 0xF0, 0x0F}, {0xFF, 0x3C, 0xF1}), (Rgb{0x5A, 0x30, 0x01}));
}

TEST(ErrorLogBlinkPass, ACloseRequestOutsideAPassClosesAtOnce) {
  BlinkPass pass;
  EXPECT_FALSE(pass.blinking());
  EXPECT_TRUE(pass.closeNow());
  ASSERT_TRUE(pass.begin());
  pass.end();
  EXPECT_TRUE(pass.closeNow());
}

TEST(ErrorLogBlinkPass, ACloseRequestDuringAPassWaitsForTheEndOfTheLamp) {
  BlinkPass pass;
  ASSERT_TRUE(pass.begin());
  EXPECT_TRUE(pass.blinking());
  EXPECT_FALSE(pass.closeAfterLamp());
  EXPECT_FALSE(pass.closeNow());  // only the flag goes down
  EXPECT_FALSE(pass.blinking());
  EXPECT_TRUE(pass.closeAfterLamp());
  // A second request before the lamp is back finds the flag clear and closes at once.
  EXPECT_TRUE(pass.closeNow());
}

TEST(ErrorLogBlinkPass, TicksDuringAPassStartNoSecondOne) {
  BlinkPass pass;
  ASSERT_TRUE(pass.begin());
  EXPECT_FALSE(pass.begin());
  EXPECT_FALSE(pass.closeNow());
  EXPECT_FALSE(pass.begin());  // the flag is down but the pass is still on the stack
  pass.end();
  EXPECT_FALSE(pass.closeAfterLamp());
  EXPECT_TRUE(pass.begin());
}

}  // namespace
}  // namespace kestrune
