#pragma once
// Number <-> text conversions used wherever the tool shows a value, reads one typed by the
// engineer, builds a request or writes a configuration file. Keeping them in one place means
// every window rounds and parses the same way.

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrune {

// The user's decimal separator, from the system locale.
QChar systemDecimalSeparator();

// Rounds to the nearest integer, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4).
// This is the rounding the drive protocol uses when a value becomes a register word.
double roundHalfEven(double v);

// Display pattern "#0", "#0.0", "#0.00", ...: at least one digit before the separator and
// exactly `decimals` digits after it, rounded half away from zero on the value as the engineer
// sees it (the shortest decimal text of the single), so 2.675f shows as "2.68".
QString formatFixed(double value, int decimals, QChar separator = QChar('.'));

// Formats with the pattern and reads the text back: the rounding several displays apply
// before a value is stored.
float roundToPattern(float value, int decimals);

// The general decimal text of a single: at most seven significant digits (or `digits`), exponent
// form ("1.2E-05") for very small or very large magnitudes, no trailing zeros. Nine digits give
// back the same single whatever its value.
QString formatGeneral(float value, QChar separator = QChar('.'), int digits = 7);

// Shortest decimal text of a number shown in a box ("4000", "0.5", "12.25").
QString formatShortest(double value, QChar separator = QChar('.'));

// The leading number of a typed text, blanks trimmed: "12abc" -> 12, "abc" -> 0, " 2.5 " -> 2.5,
// "-3" -> -3, ".5" -> 0.5. Accepts the given separator and '.' as decimal point.
double leadingNumber(const QString& text, QChar separator = QChar('.'));

// A whole number text as written in a file or a reply: blanks around it allowed, a missing zero
// before the separator, an exponent ("1.2E-05"); anything else after the number is an error.
std::optional<double> parseNumber(const QString& text, QChar separator = QChar('.'));

}  // namespace kestrune
