#include "common/numeric_text.h"

#include <gtest/gtest.h>

#include <cmath>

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

// A digit of another script (typed from an Arabic or a fullwidth keyboard) reads as its value.
// Taken as its code unit's low byte it would be some other character: Mongolian nine is 0x19,
// below '0', and a run of them in an exponent once ran a sum past the range of its integer.
TEST(NumericText, DigitsOfOtherScriptsReadAsTheirValue) {
  const QString arabic = QString::fromUtf8("\u0661\u0662.\u0665");      // 12.5
  const QString fullwidth = QString::fromUtf8("\uff13e\uff12");         // 3e2
  const QString mongolianExponent = "1e" + QString(25, QChar(0x1819));  // 1e999...
  EXPECT_DOUBLE_EQ(*parseNumber(arabic), 12.5);
  EXPECT_DOUBLE_EQ(*parseNumber(fullwidth), 300);
  EXPECT_EQ(leadingNumber(mongolianExponent), HUGE_VAL);
  EXPECT_FALSE(parseNumber(mongolianExponent));
  EXPECT_EQ(leadingNumber("-1e-" + QString(25, QChar(0x1819))), 0);
}

// An exponent or a digit run beyond a float never wraps round to a small number: it reads as an
// infinity (or zero for a tiny magnitude), which every range check refuses.
TEST(NumericText, HugeExponentsAndDigitRunsReadAsInfinity) {
  const QString hundredDigits = QString(100, QChar('9'));
  const QString manyZeros = QStringLiteral("0.") + QString(400, QChar('0')) + "1";
  struct Case {
    QString text;
    double leading;  // what leadingNumber gives
  } cases[] = {
      {"1e99999999999999999999", HUGE_VAL},
      {"-1e99999999999999999999", -HUGE_VAL},
      {"1e9223372036854775807", HUGE_VAL},
      {"123.4e9223372036854775806", HUGE_VAL},
      {"1e400", HUGE_VAL},
      {"1e-99999999999999999999", 0},
      {"0.001e-9223372036854775807", 0},
      {"1e-400", 0},
      {hundredDigits + "e300", HUGE_VAL},
      {manyZeros + "e99999999999999999999", HUGE_VAL},
      {manyZeros + "e399", 0.01},
      {manyZeros + "e-99999999999999999999", 0},
      {QString(400, QChar('9')), HUGE_VAL},
  };
  for (const Case& c : cases) {
    const double v = leadingNumber(c.text);
    if (std::isinf(c.leading))
      EXPECT_EQ(v, c.leading) << c.text.left(40).toStdString();
    else
      EXPECT_NEAR(v, c.leading, 1e-12) << c.text.left(40).toStdString();
    // A file value must be a finite number: an infinity is no number a single can hold.
    EXPECT_EQ(parseNumber(c.text).has_value(), std::isfinite(c.leading))
        << c.text.left(40).toStdString();
  }
  // Beyond a single but inside a double: the caller's range check refuses it.
  EXPECT_TRUE(std::isinf(static_cast<float>(*parseNumber(hundredDigits))));
}

}  // namespace
}  // namespace kestrune
