#include "common/numeric_text.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace kestrune {

namespace {

// Shortest round-trip decimal text of a single, e.g. 0.29f -> "0.29".
std::string shortestDigits(float value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string shortestDigits(double value) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

// Rounds a plain decimal text ("-12.345") to `decimals` places, half away from zero.
std::string roundDecimalText(const std::string& text, int decimals) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string all;  // the kept digits, `decimals` of them after the point
  int kept = -1;    // decimals kept so far, -1 while before the point
  bool roundUp = false;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      kept = 0;
    } else if (kept < 0) {
      all.push_back(c);
    } else if (kept < decimals) {
      all.push_back(c);
      ++kept;
    } else if (kept == decimals) {
      roundUp = c >= '5';
      ++kept;
    }
  }
  const int fraction = std::min(std::max(kept, 0), decimals);
  if (all.size() == static_cast<size_t>(fraction)) all.insert(all.begin(), '0');  // ".5"
  for (int k = fraction; k < decimals; ++k) all.push_back('0');
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[i] == '9') all[i--] = '0';
    if (i < 0)
      all.insert(all.begin(), '1');
    else
      ++all[i];
  }
  std::string out;
  if (negative) out.push_back('-');
  out.append(all, 0, all.size() - decimals);
  if (decimals > 0) {
    out.push_back('.');
    out.append(all, all.size() - decimals, std::string::npos);
  }
  const bool zero = out.find_first_not_of("-0.") == std::string::npos;
  if (negative && zero) out.erase(0, 1);
  return out;
}

}  // namespace

QChar systemDecimalSeparator() {
  QString point = QLocale::system().decimalPoint();
  return point.isEmpty() ? QChar('.') : point.at(0);
}

double roundHalfEven(double v) {
  return std::nearbyint(v);
}

QString formatFixed(double value, int decimals, QChar separator) {
  if (!std::isfinite(value)) return QString::number(value);
  // A value that is exactly a single keeps the digits the engineer sees.
  float asSingle = static_cast<float>(value);
  std::string text =
      static_cast<double>(asSingle) == value ? shortestDigits(asSingle) : shortestDigits(value);
  QString out = QString::fromStdString(roundDecimalText(text, decimals));
  if (separator != QChar('.')) out.replace(QChar('.'), separator);
  return out;
}

float roundToPattern(float value, int decimals) {
  return static_cast<float>(formatFixed(value, decimals).toDouble());
}

QString formatGeneral(float value, QChar separator, int digits) {
  // to_chars is printf's "%.7G" without the C locale's separator, which Qt sets to the
  // user's at start-up; the readers of these files expect the "1.2E-05" form.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                           std::chars_format::general, std::clamp(digits, 1, 9));
  QString out = QString::fromLatin1(buf, res.ptr - buf).toUpper();
  if (separator != QChar('.')) out.replace(QChar('.'), separator);
  return out;
}

QString formatShortest(double value, QChar separator) {
  float asSingle = static_cast<float>(value);
  std::string text =
      static_cast<double>(asSingle) == value ? shortestDigits(asSingle) : shortestDigits(value);
  QString out = QString::fromStdString(text);
  if (out == "-0") out = "0";
  if (separator != QChar('.')) out.replace(QChar('.'), separator);
  return out;
}

namespace {

// The exponent digits of a number text, saturated far beyond any double's range so that a run
// of digits can never overflow the sum with the mantissa's own magnitude.
long long saturatedExponent(const std::string& digits) {
  constexpr long long kLimit = 1'000'000'000;
  size_t i = 0;
  const bool negative = i < digits.size() && digits[i] == '-';
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) ++i;
  long long value = 0;
  for (; i < digits.size(); ++i) value = std::min(kLimit, value * 10 + (digits[i] - '0'));
  return negative ? -value : value;
}

// Decimal magnitude of the first significant digit of a mantissa "123.45" (2) or "0.001" (-3);
// nullopt when the mantissa is all zeros.
std::optional<long long> leadingMagnitude(const std::string& mantissa) {
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return std::nullopt;
  if (first < point) return static_cast<long long>(point - first) - 1;
  return -static_cast<long long>(first - point);
}

// A plain number text with '.' and an optional exponent. Not strtod: that reads only the C
// locale's separator, which Qt sets to the user's at start-up. Beyond the range of a double it
// gives infinity, below it zero, as strtod would.
double parseAscii(const std::string& ascii) {
  const bool negative = ascii[0] == '-';
  const char* first = ascii.data() + (ascii[0] == '+' || negative ? 1 : 0);
  double value = 0;
  const auto res = std::from_chars(first, ascii.data() + ascii.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    const std::string body(first, ascii.data() + ascii.size());
    const size_t e = body.find('e');
    const auto magnitude = leadingMagnitude(body.substr(0, e));
    const long long exponent = e == std::string::npos ? 0 : saturatedExponent(body.substr(e + 1));
    value = magnitude && *magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

// The ASCII digit of a decimal digit in any script ('3' for an Arabic-Indic three), 0 for
// anything else. Its code unit cast to char would be some other byte, not the digit.
char asciiDigit(QChar c) {
  const int d = c.digitValue();
  return c.isDigit() && d >= 0 && d <= 9 ? static_cast<char>('0' + d) : '\0';
}

// Length of the number at the start of s (after sign), 0 when there is none.
// Sets *value. Accepts an optional exponent only when allowExponent.
size_t scanNumber(const QString& s, QChar separator, bool allowExponent, double* value) {
  std::string ascii;
  int i = 0;
  const int n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ascii += static_cast<char>(s[i++].unicode());
  int mantissaDigits = 0;
  while (i < n && asciiDigit(s[i])) {
    ascii += asciiDigit(s[i++]);
    ++mantissaDigits;
  }
  if (i < n && (s[i] == separator || s[i] == '.')) {
    int j = i + 1;
    std::string frac;
    while (j < n && asciiDigit(s[j])) frac += asciiDigit(s[j++]);
    if (!frac.empty() || mantissaDigits > 0) {
      ascii += "." + frac;
      mantissaDigits += static_cast<int>(frac.size());
      i = j;
    }
  }
  if (mantissaDigits == 0) return 0;
  if (allowExponent && i < n && (s[i] == 'E' || s[i] == 'e')) {
    int j = i + 1;
    std::string exp = "e";
    if (j < n && (s[j] == '+' || s[j] == '-')) exp += static_cast<char>(s[j++].unicode());
    int expDigits = 0;
    while (j < n && asciiDigit(s[j])) {
      exp += asciiDigit(s[j++]);
      ++expDigits;
    }
    if (expDigits > 0) {
      ascii += exp;
      i = j;
    }
  }
  *value = parseAscii(ascii);
  return static_cast<size_t>(i);
}

}  // namespace

double leadingNumber(const QString& text, QChar separator) {
  double value = 0;
  return scanNumber(text.trimmed(), separator, true, &value) > 0 ? value : 0.0;
}

std::optional<double> parseNumber(const QString& text, QChar separator) {
  QString t = text.trimmed();
  double value = 0;
  size_t used = scanNumber(t, separator, true, &value);
  if (used == 0 || used != static_cast<size_t>(t.size()) || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace kestrune
