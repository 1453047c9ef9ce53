/*
 * Tracks how far each port's command has come and words it as one line. The port's own thread
 * calls begin with a phase and its registers, and onRequest then matches each request against that
 * list; snapshot copies the state for the thread that draws. The register lists must keep the
 * order in which the requests are sent, because onRequest searches forward only.
 */
#include "cli/progress.h"

#include <algorithm>

#include "link/registers.h"
#include "settings/parameter_table.h"

namespace kestrune::cli {

void PortProgress::begin(Phase phase, std::vector<uint16_t> stepRegisters) {
  steps_ = std::move(stepRegisters);
  done_ = 0;
  total_ = static_cast<int>(steps_.size());
  // The phase is stored last and snapshot reads it first, so a reader that sees the new phase
  // never pairs it with the counts of the one before.
  phase_ = phase;
}

void PortProgress::onRequest(int, int reg) {
  // Retries repeat a register; a later step is searched from the current one on.
  for (size_t i = static_cast<size_t>(done_.load()); i < steps_.size(); ++i) {
    // done_ is both the count of steps reached and the index of the next one. With steps 10, 20,
    // 30 and done_ at 1, a request for 30 sets it to 3, while a repeated 10 finds no match and
    // changes nothing.
    if (steps_[i] == reg) {
      done_ = static_cast<int>(i) + 1;
      return;
    }
  }
}

ProgressSnapshot PortProgress::snapshot(const QString& port) const {
  // The members of a braced list are evaluated left to right, which keeps the phase ahead of the
  // counts.
  return {port, phase_.load(), done_.load(), total_.load()};
}

std::vector<uint16_t> readStepRegisters() {
  std::vector<uint16_t> regs;
  for (const ReadStep& s : readSteps()) regs.push_back(s.reg);
  return regs;
}

std::vector<uint16_t> writeStepRegisters() {
  std::vector<uint16_t> regs;
  // writeOrder gives indices into the parameter table, not registers, hence the lookup.
  for (int index : writeOrder()) regs.push_back(parameter(index).reg);
  return regs;
}

std::vector<uint16_t> captureBlockRegisters() {
  std::vector<uint16_t> regs;
  // Each entry is the first register of a block of 50, and the end bound is inclusive: a buffer
  // from 1000 to 1119 would give 1000, 1050 and 1100.
  for (int start = reg::kCaptureBuffer; start <= reg::kCaptureBufferEnd; start += 50)
    regs.push_back(static_cast<uint16_t>(start));
  return regs;
}

bool showsProgress(CommandKind kind) {
  switch (kind) {
    case CommandKind::Dump:
    case CommandKind::Load:
    case CommandKind::Download:
    case CommandKind::Reset:
    case CommandKind::Capture:
    case CommandKind::Diff:
    case CommandKind::Verify:
      return true;
    default:
      return false;
  }
}

QString phaseText(const ProgressSnapshot& p) {
  const QString steps = QStringLiteral(" %1/%2").arg(p.done).arg(p.total);
  switch (p.phase) {
    case Phase::Waiting:
      return QStringLiteral("waiting");
    case Phase::Connecting:
      return QStringLiteral("connecting");
    case Phase::ReadingSettings:
      return QStringLiteral("reading settings") + steps;
    case Phase::WritingSettings:
      return QStringLiteral("writing settings") + steps;
    case Phase::Storing:
      return QStringLiteral("storing permanently");
    case Phase::ReadingBack:
      return QStringLiteral("reading back") + steps;
    case Phase::Capturing:
      // No block has been asked for while the count is 0, so a step count would say nothing yet.
      return p.done == 0 ? QStringLiteral("capturing") : QStringLiteral("reading capture") + steps;
    case Phase::Working:
      return QStringLiteral("working");
    case Phase::Done:
      return QStringLiteral("done");
    case Phase::Failed:
      return QStringLiteral("failed");
  }
  return {};
}

namespace {

bool finished(const ProgressSnapshot& p) {
  return p.phase == Phase::Done || p.phase == Phase::Failed;
}

// Orders the running ports: an earlier phase, then fewer steps, is further behind.
bool behind(const ProgressSnapshot& a, const ProgressSnapshot& b) {
  // Compares the enumerators by their place in Phase, so a new phase must be declared where it
  // falls in the course of a command.
  if (a.phase != b.phase) return a.phase < b.phase;
  return a.done < b.done;
}

}  // namespace

QString progressLine(const std::vector<ProgressSnapshot>& ports) {
  if (ports.empty()) return {};
  if (ports.size() == 1) return ports[0].port + QStringLiteral(": ") + phaseText(ports[0]);
  const auto done = std::count_if(ports.begin(), ports.end(),
                                  [](const ProgressSnapshot& p) { return p.phase == Phase::Done; });
  const auto failed = std::count_if(ports.begin(), ports.end(), [](const ProgressSnapshot& p) {
    return p.phase == Phase::Failed;
  });
  QString line =
      QStringLiteral("%1 drives: %2 done, %3 failed").arg(ports.size()).arg(done).arg(failed);
  const ProgressSnapshot* last = nullptr;
  // Finished ports are passed over, and on a tie the port named first stays. With one port at
  // 12/44 and another at 30/44 of the same phase, the first is shown; when all have ended, the
  // line closes after the counts.
  for (const ProgressSnapshot& p : ports)
    if (!finished(p) && (!last || behind(p, *last))) last = &p;
  if (last) line += QStringLiteral(", slowest %1 %2").arg(last->port, phaseText(*last));
  return line;
}

}  // namespace kestrune::cli
