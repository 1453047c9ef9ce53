/*
 * Builds a proposed file name from the window's name, the gains or the time, and a suffix, joined
 * by '-' and a dot.
 */
#include "traces/export_file_name.h"

#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

namespace {

bool plainCharacter(QChar c) {
  return (c.isLetterOrNumber() && c.unicode() < 128) || c == '_';
}

// Letters, digits and '_' kept; every other run of characters becomes one '-'.
QString slug(const QString& text, bool lowerCase) {
  QString out;
  for (QChar c : text) {
    if (plainCharacter(c))
      out += lowerCase ? c.toLower() : c;
    else if (!out.isEmpty() && !out.endsWith('-'))
      out += '-';
  }
  while (out.endsWith('-')) out.chop(1);
  return out;
}

QString gainPart(const NamedGain& g) {
  // '-' separates the parts of the file name, so it is taken out of the gain's own name: "Kp" at
  // 1234.2 gives "Kp1234".
  return slug(g.name, false).remove('-') + formatFixed(roundHalfEven(g.value), 0);
}

}  // namespace

QString exportFileName(const QString& window, const QDateTime& when,
                       std::span<const NamedGain> gains, const QString& suffix) {
  QString name = slug(window, true);
  if (name.isEmpty()) name = QStringLiteral("plot");
  // A list with gains in it rules out the time, even when no value is finite and no gain is
  // written.
  if (!gains.empty()) {
    for (const NamedGain& g : gains)
      if (std::isfinite(g.value)) name += '-' + gainPart(g);
  } else if (when.isValid()) {
    name += '-' + when.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
  }
  const QString ext = suffix.startsWith('.') ? suffix.mid(1) : suffix;
  return ext.isEmpty() ? name : name + '.' + ext;
}

}  // namespace kestrune
