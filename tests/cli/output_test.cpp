// What kestrune-cli prints: register lines, the fault history with the kinds' names, a capture
// as CSV, result lines for one port and for several, JSON, the exit status and the progress
// line.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "cli/port_result.h"
#include "cli/progress.h"
#include "cli/record.h"

namespace kestrune::cli {
namespace {

// Sets just the three fields these tests vary: request.kind, which JSON output repeats as the
// command's name, and the quiet and json switches. Everything else in Options keeps its default.
Options optionsFor(CommandKind kind, bool quiet = false, bool json = false) {
  Options o;
  o.request.kind = kind;
  o.quiet = quiet;
  o.json = json;
  return o;
}

// The device is built from the port, so COM1 gets /dev/COM1, which the JSON test looks for.
// Without details the result stands for a command that has no data of its own to print.
PortResult succeeded(const char* port, const char* summary, QStringList details = {}) {
  PortResult r;
  r.port = port;
  r.device = QStringLiteral("/dev/") + port;
  r.ok = true;
  r.summary = summary;
  r.details = details;
  return r;
}

// Leaves ok at its default, which the tests rely on being false, and sets no summary or device.
PortResult failed(const char* port, const char* error) {
  PortResult r;
  r.port = port;
  r.error = error;
  return r;
}

TEST(CliOutput, RegistersByNumberAndHexadecimal) {
  // The decimal number comes first and the hexadecimal one in brackets: 31 is 1 * 16 + 15, so
  // 0x1F.
  EXPECT_EQ(registerText(31), "31 (0x1F)");
  EXPECT_EQ(registerText(255), "255 (0xFF)");
  // registerLines takes the first register and a run of values, and counts up by one for each
  // value: 1500 belongs to 31 and 40 to 32.
  EXPECT_EQ(registerLines(31, {1500, 40}), (QStringList{"31 (0x1F) = 1500", "32 (0x20) = 40"}));
}

TEST(CliOutput, FaultHistoryNamesTheKindsOfEachEntry) {
  // The braces zero all the entries, so those not set below print as word 0x0000 with a dash.
  FaultHistory h{};
  // 0x0201 is 512 + 1, two set bits in one word, so this entry has to list two kinds.
  h[0] = 0x0201;  // Over Current and EEprom Error
  h[3] = 0x0040;
  h[5] = 0xFC00;  // only bits the drive does not name
  const QStringList lines = historyLines(h);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], "entry 0: 0x0201  Over Current, EEprom  Error");
  EXPECT_EQ(lines[1], "entry 1: 0x0000  -");
  EXPECT_EQ(lines[3], "entry 3: 0x0040  Following Error");
  // A word that is not zero but has no named bit keeps its hexadecimal value and shows a dash in
  // place of names.
  EXPECT_EQ(lines[5], "entry 5: 0xFC00  -");
  // The summary leaves out entries without a named kind: entry 5 is missing although its word is
  // 0xFC00, just like the zero entries.
  EXPECT_EQ(historySummary(h), "entry 0: Over Current, EEprom  Error; entry 3: Following Error");
  EXPECT_EQ(historySummary(FaultHistory{}), "no faults recorded");

  // The JSON form keeps all ten entries, empty ones too, so an index in the array is the entry's
  // number in the history.
  const QJsonArray entries = historyJson(h)["history"].toArray();
  ASSERT_EQ(entries.size(), 10);
  EXPECT_EQ(entries[0].toObject()["word"].toInt(), 0x0201);
  EXPECT_EQ(entries[0].toObject()["faults"].toArray(),
            (QJsonArray{"Over Current", "EEprom  Error"}));
  // Beside the display names, with their double blanks, identifiers a script can rely on.
  EXPECT_EQ(entries[0].toObject()["fault_ids"].toArray(),
            (QJsonArray{"over_current", "eeprom_error"}));
  EXPECT_TRUE(entries[5].toObject()["faults"].toArray().isEmpty());
  EXPECT_TRUE(entries[5].toObject()["fault_ids"].toArray().isEmpty());
  QSet<QString> ids;
  for (const FaultKind& k : faultKinds()) {
    const QString id = QString::fromLatin1(k.id);
    // Lower-case words joined by single underscores, with none at either end.
    EXPECT_TRUE(QRegularExpression("^[a-z]+(_[a-z]+)*$").match(id).hasMatch()) << k.id;
    // Ties each identifier to its display name. simplified() folds the double blank first, so
    // "EEprom  Error" becomes "EEprom Error", then "eeprom error", then "eeprom_error". Without
    // that step the name would give two underscores.
    EXPECT_EQ(id, QString::fromLatin1(k.name).simplified().toLower().replace(' ', '_'));
    ids.insert(id);
  }
  // The set drops duplicates, so it reaches kFaultKinds only if no two kinds share an identifier.
  EXPECT_EQ(ids.size(), kFaultKinds);
}

TEST(CliOutput, CaptureInEngineeringUnits) {
  TraceState t;
  t.traceTimeCode = 20;  // 2000 ms: a sample every 10 ms
  t.currentMa[0] = 1500;
  t.velocityRpm[0] = -1.5f;
  t.posErr[0] = -3;
  // Negative zero must not show its sign: the row for sample 1 is expected to read 0.0000.
  t.currentMa[1] = -0.0f;
  // The last of the 200 samples, so an error in the row count or the time axis shows up in its
  // row.
  t.posErr[199] = 7;
  const QList<QByteArray> lines = captureCsv(t).split('\n');
  ASSERT_EQ(lines.size(), 202);  // header, 200 samples, the empty end after the last newline
  EXPECT_EQ(lines[0], "Time (ms),Current (A),Velocity (rpm),Position Error (pulses)");
  // Current is held in mA and printed in A, so 1500 gives 1.5000. Current has four decimals,
  // velocity three, time and position error one.
  EXPECT_EQ(lines[1], "0.0,1.5000,-1.500,-3.0");
  EXPECT_EQ(lines[2], "10.0,0.0000,0.000,0.0");
  EXPECT_EQ(lines[200], "1990.0,0.0000,0.000,7.0");
  EXPECT_TRUE(lines[201].isEmpty());

  // Code 1 is a capture of 100 ms, so the 200 samples are 0.5 ms apart and the last is at 199 *
  // 0.5 = 99.5 ms. This is why the time column needs its decimal.
  t.traceTimeCode = 1;
  EXPECT_EQ(captureCsv(t).split('\n')[200], "99.5,0.0000,0.000,7.0");
  const QJsonObject j = captureJson(t);
  EXPECT_EQ(j["time_ms"].toArray().size(), 200);
  EXPECT_DOUBLE_EQ(j["time_ms"].toArray()[199].toDouble(), 99.5);
  // JSON uses the same units as the CSV: 1500 mA is given as 1.5 under current_A.
  EXPECT_DOUBLE_EQ(j["current_A"].toArray()[0].toDouble(), 1.5);
}

TEST(CliOutput, OnePortPrintsItsDataOrItsSummary) {
  const Options read = optionsFor(CommandKind::Read);
  // With a single port the lines carry no port name, so the output of a read can be used as it is.
  Printed p = printResults({succeeded("COM1", "31 (0x1F) = 1500", {"31 (0x1F) = 1500"})}, read);
  EXPECT_EQ(p.out, QStringList{"31 (0x1F) = 1500"});
  EXPECT_TRUE(p.err.isEmpty());
  EXPECT_EQ(p.exitStatus, 0);

  const Options dump = optionsFor(CommandKind::Dump);
  // There are no details here, so the summary is printed in their place.
  p = printResults({succeeded("COM1", "settings written to a.ovd")}, dump);
  EXPECT_EQ(p.out, QStringList{"settings written to a.ovd"});
  // Quiet: a command without data prints nothing on success; data is still printed.
  EXPECT_TRUE(printResults({succeeded("COM1", "settings written to a.ovd")},
                           optionsFor(CommandKind::Dump, true))
                  .out.isEmpty());
  // The summary "s" differs from the detail, so this also shows that details take the summary's
  // place when both are there.
  EXPECT_EQ(printResults({succeeded("COM1", "s", {"31 (0x1F) = 1500"})},
                         optionsFor(CommandKind::Read, true))
                .out,
            QStringList{"31 (0x1F) = 1500"});

  // A failure leaves standard output empty, so a script reading it never takes an error text for
  // data. The message goes to standard error with the program's and the port's name.
  p = printResults({failed("COM1", "reading register 31 (0x1F): no reply after 4 attempts")}, read);
  EXPECT_TRUE(p.out.isEmpty());
  EXPECT_EQ(
      p.err,
      QStringList{"kestrune-cli: COM1: reading register 31 (0x1F): no reply after 4 attempts"});
  EXPECT_EQ(p.exitStatus, 1);
}

TEST(CliOutput, SeveralPortsPrintOneLineEachInTheOrderGiven) {
  // The failure sits between two successes to show that it neither stops the later port's line nor
  // changes the order. COM3 has a detail to show that a dump to several ports prints summaries
  // alone.
  const std::vector<PortResult> results = {
      succeeded("COM1", "settings written to line-COM1.ovd"),
      failed("COM2", "no drive answers (station 1, 38400 baud)"),
      succeeded("COM3", "settings written to line-COM3.ovd", {"ignored detail"})};
  Printed p = printResults(results, optionsFor(CommandKind::Dump));
  // Standard output says only that COM2 failed; the reason is on standard error.
  EXPECT_EQ(p.out, (QStringList{"COM1: settings written to line-COM1.ovd", "COM2: failed",
                                "COM3: settings written to line-COM3.ovd"}));
  EXPECT_EQ(p.err, QStringList{"kestrune-cli: COM2: no drive answers (station 1, 38400 baud)"});
  EXPECT_EQ(p.exitStatus, 1);

  // Quiet drops the lines of the ports that succeeded, but a failed port is still named.
  p = printResults(results, optionsFor(CommandKind::Dump, true));
  EXPECT_EQ(p.out, QStringList{"COM2: failed"});

  // The same two successes without COM2 exit with 0, so one failed port among several is enough
  // for status 1.
  p = printResults({results[0], results[2]}, optionsFor(CommandKind::Dump));
  EXPECT_EQ(p.exitStatus, 0);
}

TEST(CliOutput, JsonIsOneObjectPerPort) {
  PortResult ok = succeeded("COM1", "x");
  // The command's own fields are merged into the port's object at the top level, beside port,
  // device, command and ok, and not nested under a key.
  ok.json = {{"register", 31}, {"values", QJsonArray{1500}}};
  const Printed p = printResults({ok, failed("COM2", "cannot open: busy")},
                                 optionsFor(CommandKind::Read, false, true));
  ASSERT_EQ(p.out.size(), 2);
  const QJsonObject first = QJsonDocument::fromJson(p.out[0].toUtf8()).object();
  EXPECT_EQ(first["port"].toString(), "COM1");
  EXPECT_EQ(first["device"].toString(), "/dev/COM1");
  EXPECT_EQ(first["command"].toString(), "read");
  EXPECT_TRUE(first["ok"].toBool());
  EXPECT_EQ(first["values"].toArray(), QJsonArray{1500});
  // The error key exists only for a port that failed, so its presence alone tells the two apart.
  EXPECT_FALSE(first.contains("error"));
  const QJsonObject second = QJsonDocument::fromJson(p.out[1].toUtf8()).object();
  EXPECT_FALSE(second["ok"].toBool());
  EXPECT_EQ(second["error"].toString(), "cannot open: busy");
  // Each object stays on one line, so a reader can take the output line by line.
  EXPECT_FALSE(p.out[0].contains('\n'));
  EXPECT_EQ(p.err.size(), 1);  // the failure is also told on standard error
  EXPECT_EQ(p.exitStatus, 1);
}

// A diff that found differences exits with 1 without being a failure; with several ports each
// differing setting is named after its port.
TEST(CliOutput, ADiffNamesEachDifferingSettingAndExitsWithOne) {
  PortResult same = succeeded("COM1", "all 44 settings match a.ovd");
  // Compared without differs is a match. The two flags are separate because a result that compared
  // nothing also has differs false.
  same.compared = true;
  PortResult differs =
      succeeded("COM2", "1 setting differs from a.ovd", {"Motor Pole Pairs: drive 4, file 2"});
  differs.compared = true;
  // ok stays true here: differs alone raises the exit status to 1, and standard error stays empty.
  differs.differs = true;
  differs.differences = {QJsonObject{{"parameter", "Motor Pole Pairs"}, {"register", 34}}};
  const Options diff = optionsFor(CommandKind::Diff);
  EXPECT_EQ(printResults({same}, diff).out, QStringList{"all 44 settings match a.ovd"});
  EXPECT_EQ(printResults({same}, diff).exitStatus, 0);
  Printed p = printResults({differs}, diff);
  // For one port the detail lines replace the summary, so "1 setting differs from a.ovd" is not
  // printed.
  EXPECT_EQ(p.out, QStringList{"Motor Pole Pairs: drive 4, file 2"});
  EXPECT_TRUE(p.err.isEmpty());
  EXPECT_EQ(p.exitStatus, 1);
  p = printResults({same, differs}, diff);
  // With several ports a diff prints the summary and then the details, each line with its port in
  // front. A matching port has no details and takes one line.
  EXPECT_EQ(p.out,
            (QStringList{"COM1: all 44 settings match a.ovd", "COM2: 1 setting differs from a.ovd",
                         "COM2: Motor Pole Pairs: drive 4, file 2"}));
  EXPECT_EQ(p.exitStatus, 1);
  p = printResults({differs}, optionsFor(CommandKind::Diff, false, true));
  const QJsonObject o = QJsonDocument::fromJson(p.out.at(0).toUtf8()).object();
  EXPECT_EQ(o["differences"].toArray().at(0).toObject()["register"].toInt(), 34);
  // A command that compared nothing carries no differences.
  EXPECT_FALSE(QJsonDocument::fromJson(jsonLine(succeeded("COM1", "x"), CommandKind::Read))
                   .object()
                   .contains("differences"));
}

TEST(CliRecord, OneLineWithTheDriveTheFileAndTheOutcome) {
  // A download whose read-back found another value: a failure that still carries a backup and a
  // list of differences, so every optional field of the record is filled.
  PortResult r = failed("COM3", "1 setting differs from a.ovd: Motor Pole Pairs: drive 4, file 2");
  r.device = "/dev/ttyUSB2";
  r.driveId = std::array<uint16_t, 2>{440, 261};
  r.file = "a.ovd";
  r.fileSha256 = "ab12";
  r.backup = "/backups/440-261-20260102-030405.ovd";
  r.compared = true;
  r.differences = {QJsonObject{{"parameter", "Motor Pole Pairs"}}};
  // A fixed UTC time with milliseconds makes the expected text exact in whatever time zone the
  // test runs.
  const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
  const QByteArray line = recordLine(r, CommandKind::Download, when);
  EXPECT_FALSE(line.contains('\n'));
  const QJsonObject o = QJsonDocument::fromJson(line).object();
  EXPECT_EQ(o["time"].toString(), "2026-01-02T03:04:05.678Z");
  EXPECT_EQ(o["port"].toString(), "COM3");
  EXPECT_EQ(o["device"].toString(), "/dev/ttyUSB2");
  EXPECT_EQ(o["drive_id"].toArray(), (QJsonArray{440, 261}));
  EXPECT_EQ(o["command"].toString(), "download");
  EXPECT_EQ(o["file"].toString(), "a.ovd");
  EXPECT_EQ(o["sha256"].toString(), "ab12");
  EXPECT_EQ(o["result"].toString(), "failed");
  EXPECT_EQ(o["error"].toString(), r.error);
  EXPECT_EQ(o["backup"].toString(), r.backup);
  EXPECT_EQ(o["differences"].toArray().size(), 1);

  // A drive that never answered has no identification; a command without a file names none.
  const QJsonObject silent =
      QJsonDocument::fromJson(
          recordLine(failed("COM1", "no drive answers"), CommandKind::Errors, when.toLocalTime()))
          .object();
  // isNull() is false for a key that is absent, so the record must hold drive_id with an explicit
  // null.
  EXPECT_TRUE(silent["drive_id"].isNull());
  // The time was passed in local time, yet the same UTC text comes out: the record converts it.
  EXPECT_EQ(silent["time"].toString(), "2026-01-02T03:04:05.678Z");
  EXPECT_EQ(silent["file"].toString(), "");
  // Here compared is false, so the key is left out altogether, where a comparison that found
  // nothing could give an empty list.
  EXPECT_FALSE(silent.contains("differences"));
  EXPECT_FALSE(silent.contains("backup"));
  PortResult ok = succeeded("COM1", "x");
  EXPECT_EQ(QJsonDocument::fromJson(recordLine(ok, CommandKind::Read, when)).object()["result"],
            "ok");
}

TEST(CliOutput, ARefusalBeforeAnyDriveIsToldOnceAndPerPortInJson) {
  Options o = optionsFor(CommandKind::Download);
  // The ports matter for JSON only: it gives one object for each of them, while the plain form
  // tells the refusal once.
  o.ports = {"COM1", "COM2"};
  Printed p = printRefusal("x.ovd line 3: the value is not a number", o);
  // printRefusal itself adds the words about no drive being touched; the caller passes the bare
  // reason.
  EXPECT_EQ(p.err, QStringList{"kestrune-cli: x.ovd line 3: the value is not a number; no drive "
                               "was touched"});
  EXPECT_TRUE(p.out.isEmpty());
  EXPECT_EQ(p.exitStatus, 1);
  o.json = true;
  p = printRefusal("x.ovd line 3: the value is not a number", o);
  ASSERT_EQ(p.out.size(), 2);
  const QJsonObject second = QJsonDocument::fromJson(p.out[1].toUtf8()).object();
  EXPECT_EQ(second["port"].toString(), "COM2");
  EXPECT_EQ(second["command"].toString(), "download");
  EXPECT_FALSE(second["ok"].toBool());
  EXPECT_EQ(second["error"].toString(),
            "x.ovd line 3: the value is not a number; no drive was touched");
  // Two objects on standard output, but still a single message on standard error.
  EXPECT_EQ(p.err.size(), 1);
}

TEST(CliProgress, StepsFollowTheRequestsAsTheyGoOut) {
  PortProgress progress;
  const std::vector<uint16_t> reads = readStepRegisters();
  // The lists hold the registers in the order they are requested, and step n is index n - 1. The
  // flags word has a different place in each: index 29 when reading, index 22 when writing.
  ASSERT_EQ(reads.size(), 44u);
  EXPECT_EQ(reads[0], 0);
  EXPECT_EQ(reads[29], 255);  // the flags word is step 30
  EXPECT_EQ(writeStepRegisters().size(), 44u);
  EXPECT_EQ(writeStepRegisters()[22], 255);  // step 23 writes the whole flags word
  EXPECT_EQ(captureBlockRegisters().front(), 256);
  EXPECT_EQ(captureBlockRegisters().back(), 806);
  EXPECT_EQ(captureBlockRegisters().size(), 12u);

  // begin() sets the phase and its register list; onRequest() then finds the step by looking the
  // register up in that list.
  progress.begin(Phase::ReadingSettings, reads);
  progress.onRequest(3, 0);
  progress.onRequest(3, 1);
  progress.onRequest(3, 1);  // a retry stays on its step
  // Three requests but two steps: done is the position of the register last requested, not a count
  // of requests.
  EXPECT_EQ(progress.snapshot("COM1").done, 2);
  progress.onRequest(3, 999);  // not a step of this phase
  EXPECT_EQ(progress.snapshot("COM1").done, 2);
  // Register 255 is at index 29, so done jumps from 2 to 30 although the steps between were not
  // requested.
  progress.onRequest(3, 255);
  const ProgressSnapshot s = progress.snapshot("COM1");
  EXPECT_EQ(s.done, 30);
  EXPECT_EQ(s.total, 44);
  EXPECT_EQ(progressLine({s}), "COM1: reading settings 30/44");
  progress.finish(false);
  // A finished port shows its outcome without the step counts.
  EXPECT_EQ(progressLine({progress.snapshot("COM1")}), "COM1: failed");
}

TEST(CliProgress, SeveralPortsShowTheCountsAndTheSlowest) {
  // Each entry is a port, its phase, the steps done and the total. COM4 is storing and has no
  // steps to count, so its total is 0.
  const std::vector<ProgressSnapshot> ports = {{"COM1", Phase::Done, 0, 0},
                                               {"COM2", Phase::WritingSettings, 30, 44},
                                               {"COM3", Phase::WritingSettings, 12, 44},
                                               {"COM4", Phase::Storing, 0, 0},
                                               {"COM5", Phase::Failed, 0, 0}};
  // COM3 is the slowest because 12 of 44 is behind COM2's 30 of 44. COM4 is at 0 of 0 and is not
  // picked, so a phase without steps does not pass for the one furthest behind.
  EXPECT_EQ(progressLine(ports), "5 drives: 1 done, 1 failed, slowest COM3 writing settings 12/44");
  // With no port still running there is no slowest one, and that part is dropped.
  EXPECT_EQ(progressLine({{"COM1", Phase::Done, 0, 0}, {"COM2", Phase::Done, 0, 0}}),
            "2 drives: 2 done, 0 failed");
  // Before the first block is read the phase shows as "capturing" without a count; once blocks
  // come in, the same phase counts them.
  EXPECT_EQ(phaseText({"COM1", Phase::Capturing, 0, 12}), "capturing");
  EXPECT_EQ(phaseText({"COM1", Phase::Capturing, 3, 12}), "reading capture 3/12");
  EXPECT_TRUE(showsProgress(CommandKind::Dump));
  EXPECT_TRUE(showsProgress(CommandKind::Download));
  EXPECT_FALSE(showsProgress(CommandKind::Read));
}

}  // namespace
}  // namespace kestrune::cli
