#include "common/numeric_text.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(NumericText, RoundHalfEvenSendsTiesToTheEvenWord) {
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(3.5), 4);
  EXPECT_EQ(roundHalfEven(-2.5), -2);
  EXPECT_EQ(roundHalfEven(2.51), 3);
}

TEST(NumericText, FixedPatternsRoundAsShown) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {3.0, 2, "3.00"},
      {0.999, 3, "0.999"},
      {2.675f, 2, "2.68"},
      {0.12345f, 5, "0.12345"},
      {8.5, 1, "8.5"},
      {-0.004, 2, "0.00"},
      {-1.25, 1, "-1.3"},
      {9.999, 2, "10.00"},
      {1234.5, 0, "1235"},
      {0.5, 0, "1"},
      {-2.0 / 1000, 3, "-0.002"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(formatFixed(1.5, 2, QChar(',')), "1,50");
}

TEST(NumericText, GeneralFormatKeepsSevenSignificantDigits) {
  EXPECT_EQ(formatGeneral(1.5f), "1.5");
  EXPECT_EQ(formatGeneral(0.00012f), "0.00012");
  EXPECT_EQ(formatGeneral(0.000012f), "1.2E-05");
  EXPECT_EQ(formatGeneral(326.0f), "326");
  EXPECT_EQ(formatGeneral(0.29f), "0.29");
  EXPECT_EQ(formatGeneral(1.0f / 3.0f), "0.3333333");
  EXPECT_EQ(formatGeneral(-8.5f, QChar(',')), "-8,5");
}

TEST(NumericText, LeadingNumberOfTypedText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12abc", 12}, {"abc", 0},    {" 2.5 ", 2.5}, {"-3", -3}, {".5", 0.5},
               {"", 0},       {"1e3", 1000}, {"7.", 7},      {"+4", 4},  {"1.2.3", 1.2}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(leadingNumber("0,35", QChar(',')), 0.35);
}

TEST(NumericText, ParseNumberAcceptsFileFormsOnly) {
  EXPECT_DOUBLE_EQ(*parseNumber(" 1.5 "), 1.5);
  EXPECT_DOUBLE_EQ(*parseNumber(" .5"), 0.5);
  EXPECT_DOUBLE_EQ(*parseNumber("-1.2E-05"), -1.2e-5);
  EXPECT_DOUBLE_EQ(*parseNumber("3,25", QChar(',')), 3.25);
  EXPECT_FALSE(parseNumber("abc"));
  EXPECT_FALSE(parseNumber(""));
  EXPECT_FALSE(parseNumber("1.5x"));
  EXPECT_FALSE(parseNumber("1 2"));
}

}  // namespace
}  // namespace kestrune
