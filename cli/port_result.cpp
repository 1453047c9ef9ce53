/*
 * Turns finished port results into lines for standard output and standard error, and words
 * registers, fault history and captures for people and for JSON. printResults picks the form: a
 * JSON object per port through jsonLine, a labelled line per port when there are several, or the
 * full details of a single port. The fault texts all draw on the same table of fault kinds, and
 * the CSV and JSON captures walk the same samples with the same period. Nothing is printed here;
 * the caller gets the lines back in a Printed.
 */
#include "cli/port_result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "link/link_fault.h"

namespace kestrune::cli {

namespace {

// Up to seven significant digits, and from 10000000 on the exponent form. QString::number ignores
// the locale, so the decimal mark never becomes a comma, which would split a CSV column.
QString csvNumber(double v) {
  if (v == 0) v = 0;  // no "-0"
  return QString::number(v, 'g', 7);
}

// Commands whose output is data: --quiet keeps it.
bool printsData(CommandKind kind, const Request& r) {
  // A capture without a file has only standard output for its samples, so it counts as data; with
  // a file the line is a mere report that --quiet may drop.
  return kind == CommandKind::Read || kind == CommandKind::Errors ||
         kind == CommandKind::EraseErrors || (kind == CommandKind::Capture && r.file.isEmpty());
}

}  // namespace

QString registerText(int reg) {
  // The qualified name reaches the function of the outer namespace. Written without it, the call
  // would find this function itself and recurse without end.
  return kestrune::registerText(reg);
}

QStringList registerLines(uint16_t first, const std::vector<uint16_t>& values) {
  QStringList lines;
  for (size_t i = 0; i < values.size(); ++i)
    lines
        << QStringLiteral("%1 = %2").arg(registerText(first + static_cast<int>(i))).arg(values[i]);
  return lines;
}

// Names follow the order of the fault kind table. Set bits that the table lacks are passed over,
// so an entry with only such bits also gives "-".
QString faultNamesText(uint16_t entry) {
  QStringList names;
  for (const FaultKind& k : faultKinds())
    if (faultSet(entry, k.bit)) names << QString::fromLatin1(k.name);
  return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
}

QStringList historyLines(const FaultHistory& history) {
  QStringList lines;
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t w = history[static_cast<size_t>(c)];
    // The digits are upper-cased before the prefix is joined, which keeps the x small, and padded
    // to four: 201 becomes 0x0201.
    lines << QStringLiteral("entry %1: 0x%2  %3")
                 .arg(c)
                 .arg(QString::number(w, 16).toUpper().rightJustified(4, '0'))
                 .arg(faultNamesText(w));
  }
  return lines;
}

QString historySummary(const FaultHistory& history) {
  QStringList parts;
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t w = history[static_cast<size_t>(c)];
    // Entries without a shown fault are left out but still counted, so the number printed is the
    // entry's index in the history, the same as in historyLines.
    if (w & kShownFaultBits) parts << QStringLiteral("entry %1: %2").arg(c).arg(faultNamesText(w));
  }
  return parts.isEmpty() ? QStringLiteral("no faults recorded") : parts.join(QStringLiteral("; "));
}

QJsonObject historyJson(const FaultHistory& history) {
  QJsonArray entries;
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t w = history[static_cast<size_t>(c)];
    QJsonArray faults;
    for (const FaultKind& k : faultKinds())
      if (faultSet(w, k.bit)) faults << QString::fromLatin1(k.name);
    // The raw word goes along with the names, so bits that have no name still reach the reader.
    entries << QJsonObject{{"entry", c}, {"word", w}, {"faults", faults}};
  }
  return {{"history", entries}};
}

QByteArray captureCsv(const TraceState& traces) {
  QByteArray out = "time_ms,current_A,velocity_rpm,position_error_pulses\n";
  const double period = samplePeriodMs(traces.traceTimeCode);
  for (int i = 0; i < kSamples; ++i) {
    const auto s = static_cast<size_t>(i);
    // Each time is worked out from the index and not summed up, so rounding errors cannot build
    // up. With trace-time code 3 the period is 1.5 ms and sample 4 stands at 6 ms; a current of
    // 1500 mA is written as 1.5.
    out += QStringLiteral("%1,%2,%3,%4\n")
               .arg(csvNumber(i * period), csvNumber(traces.currentMa[s] / 1000.0f),
                    csvNumber(traces.velocityRpm[s]), csvNumber(traces.posErr[s]))
               .toLatin1();
  }
  return out;
}

QJsonObject captureJson(const TraceState& traces) {
  QJsonArray time, current, velocity, posErr;
  const double period = samplePeriodMs(traces.traceTimeCode);
  for (int i = 0; i < kSamples; ++i) {
    const auto s = static_cast<size_t>(i);
    time << i * period;
    // Unlike the CSV, these values are not rounded to seven digits.
    current << static_cast<double>(traces.currentMa[s] / 1000.0f);
    velocity << static_cast<double>(traces.velocityRpm[s]);
    posErr << static_cast<double>(traces.posErr[s]);
  }
  return {{"time_ms", time},
          {"current_A", current},
          {"velocity_rpm", velocity},
          {"position_error_pulses", posErr}};
}

QByteArray jsonLine(const PortResult& r, CommandKind kind) {
  QJsonObject o = r.json;
  // insert replaces a key that is already there, so these common fields win over fields of the
  // same name in the command's own JSON.
  o.insert("port", r.port);
  o.insert("device", r.device);
  o.insert("command", QString::fromLatin1(commandName(kind)));
  o.insert("ok", r.ok);
  if (!r.ok) o.insert("error", r.error);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Printed printRefusal(const QString& reason, const Options& options) {
  Printed p;
  p.exitStatus = 1;
  const QString error = reason + QStringLiteral("; no drive was touched");
  p.err << QStringLiteral("kestrune-cli: ") + error;
  if (!options.json) return p;
  for (const QString& port : options.ports) {
    // ok keeps its default of false, which makes jsonLine add the error.
    PortResult r;
    r.port = port;
    r.error = error;
    p.out << QString::fromUtf8(jsonLine(r, options.request.kind));
  }
  return p;
}

Printed printResults(const std::vector<PortResult>& results, const Options& options) {
  Printed p;
  const CommandKind kind = options.request.kind;
  const bool data = printsData(kind, options.request);
  const bool several = results.size() > 1;
  for (const PortResult& r : results) {
    if (!r.ok) {
      p.exitStatus = 1;
      p.err << QStringLiteral("kestrune-cli: %1: %2").arg(r.port, r.error);
    }
    // With --json every port gets its object, failed or not, and --quiet is not consulted.
    if (options.json) {
      p.out << QString::fromUtf8(jsonLine(r, kind));
    } else if (several) {
      // Among several ports a failed one keeps its line here even with --quiet; the reason stands
      // on standard error only.
      if (!r.ok)
        p.out << r.port + QStringLiteral(": failed");
      else if (data || !options.quiet)
        p.out << r.port + QStringLiteral(": ") + r.summary;
    } else if (r.ok) {
      // Details take the place of the summary and are printed even with --quiet.
      if (!r.details.isEmpty())
        p.out << r.details;
      else if (data || !options.quiet)
        p.out << r.summary;
    }
  }
  return p;
}

}  // namespace kestrune::cli
