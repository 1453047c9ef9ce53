#include "cli/port_result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "link/link_fault.h"
#include "traces/trace_channels.h"

namespace kestrune::cli {

namespace {

// Commands whose output is data: --quiet keeps it.
bool printsData(CommandKind kind, const Request& r) {
  return kind == CommandKind::Read || kind == CommandKind::Errors ||
         kind == CommandKind::EraseErrors || kind == CommandKind::Diff ||
         (kind == CommandKind::Capture && r.file.isEmpty());
}

}  // namespace

QString registerText(int reg) {
  return kestrune::registerText(reg);
}

QStringList registerLines(uint16_t first, const std::vector<uint16_t>& values) {
  QStringList lines;
  for (size_t i = 0; i < values.size(); ++i)
    lines
        << QStringLiteral("%1 = %2").arg(registerText(first + static_cast<int>(i))).arg(values[i]);
  return lines;
}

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
    if (w & kShownFaultBits) parts << QStringLiteral("entry %1: %2").arg(c).arg(faultNamesText(w));
  }
  return parts.isEmpty() ? QStringLiteral("no faults recorded") : parts.join(QStringLiteral("; "));
}

QJsonObject historyJson(const FaultHistory& history) {
  QJsonArray entries;
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t w = history[static_cast<size_t>(c)];
    // The display names carry the Error Log's double blanks; scripts take the identifiers.
    QJsonArray faults, ids;
    for (const FaultKind& k : faultKinds()) {
      if (!faultSet(w, k.bit)) continue;
      faults << QString::fromLatin1(k.name);
      ids << QString::fromLatin1(k.id);
    }
    entries << QJsonObject{{"entry", c}, {"word", w}, {"faults", faults}, {"fault_ids", ids}};
  }
  return {{"history", entries}};
}

QByteArray captureCsv(const TraceState& traces) {
  static constexpr Channel kChannels[] = {kCurrent, kVelocity, kPosErr};
  return samplesCsv(captureColumns(traces, kChannels)).toUtf8();
}

QJsonObject captureJson(const TraceState& traces) {
  QJsonArray time, current, velocity, posErr;
  const double period = samplePeriodMs(traces.traceTimeCode);
  for (int i = 0; i < kSamples; ++i) {
    const auto s = static_cast<size_t>(i);
    time << i * period;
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
  o.insert("port", r.port);
  o.insert("device", r.device);
  o.insert("command", QString::fromLatin1(commandName(kind)));
  o.insert("ok", r.ok);
  if (!r.ok) o.insert("error", r.error);
  if (r.compared) o.insert("differences", r.differences);
  if (!r.backup.isEmpty()) o.insert("backup", r.backup);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Printed printRefusal(const QString& reason, const Options& options) {
  Printed p;
  p.exitStatus = 1;
  const QString error = reason + QStringLiteral("; no drive was touched");
  p.err << QStringLiteral("kestrune-cli: ") + error;
  if (!options.json) return p;
  for (const QString& port : options.ports) {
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
    if (r.differs) p.exitStatus = 1;
    if (options.json) {
      p.out << QString::fromUtf8(jsonLine(r, kind));
    } else if (several) {
      if (!r.ok)
        p.out << r.port + QStringLiteral(": failed");
      else if (data || !options.quiet)
        p.out << r.port + QStringLiteral(": ") + r.summary;
      // A diff names each differing setting, port by port.
      if (r.ok && kind == CommandKind::Diff)
        for (const QString& line : r.details) p.out << r.port + QStringLiteral(": ") + line;
    } else if (r.ok) {
      if (!r.details.isEmpty())
        p.out << r.details;
      else if (data || !options.quiet)
        p.out << r.summary;
    }
  }
  return p;
}

}  // namespace kestrune::cli
