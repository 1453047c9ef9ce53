/*
 * Appends each port's result to the record file as one compact JSON line stamped in UTC. open
 * comes first and reports its error at once; add returns nothing, so it keeps the error for
 * failure to hand out later. addRefusal goes the same way with failed results built from the
 * options.
 */
#include "cli/record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrune::cli {

QByteArray recordLine(const PortResult& r, CommandKind kind, const QDateTime& when) {
  QJsonObject o{{"time", when.toUTC().toString(Qt::ISODateWithMs)},
                {"port", r.port},
                {"device", r.device},
                {"drive_id", r.driveId ? QJsonValue(QJsonArray{(*r.driveId)[0], (*r.driveId)[1]})
                                       : QJsonValue()},
                {"command", QString::fromLatin1(commandName(kind))},
                {"file", r.file},
                {"sha256", QString::fromLatin1(r.fileSha256)},
                {"result", r.ok ? "ok" : "failed"},
                {"error", r.ok ? QString() : r.error}};
  if (!r.backup.isEmpty()) o.insert("backup", r.backup);
  // An empty list is written too, so "compared and equal" can be told from "not compared", which
  // has no such key.
  if (r.compared) o.insert("differences", r.differences);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString Record::open(const QString& path) {
  path_ = path;
  QString error;
  if (file_.open(path, &error)) return {};
  return QStringLiteral("cannot write the record %1: %2").arg(path, error);
}

void Record::add(const PortResult& result, CommandKind kind) {
  QString error;
  if (file_.append(recordLine(result, kind, QDateTime::currentDateTimeUtc()), &error)) return;
  // The lock covers only failure_, which several port threads may set at once; the append is over
  // by then. Later errors do not replace the first.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.isEmpty())
    failure_ = QStringLiteral("cannot append to the record %1: %2").arg(path_, error);
}

void Record::addRefusal(const QString& reason, const Options& options) {
  for (const QString& port : options.ports) {
    // ok stays false and driveId unset, so the line reads "failed" with a null drive_id.
    PortResult r;
    r.port = port;
    r.file = options.request.file;
    r.error = reason + QStringLiteral("; no drive was touched");
    add(r, options.request.kind);
  }
}

QString Record::failure() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

}  // namespace kestrune::cli
