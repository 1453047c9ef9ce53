#pragma once
// How far each port's command has come, for the progress line on a terminal. Each port's thread
// writes its own record; the main thread reads all of them and draws one line.

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

#include "cli/cli_request.h"

namespace kestrune::cli {

enum class Phase {
  Waiting,
  Connecting,
  ReadingSettings,  // steps: the 44 reads of all settings
  WritingSettings,  // steps: the 44 writes of the download
  Storing,
  ReadingBack,  // steps: the 44 reads of all settings after a write, to compare
  Capturing,    // steps: the 12 block reads once the capture is complete
  Working,      // a short command
  Done,
  Failed,
};

struct ProgressSnapshot {
  QString port;
  Phase phase = Phase::Waiting;
  int done = 0;
  int total = 0;
};

class PortProgress {
 public:
  // Enters a phase whose steps are these requests' registers, in order.
  void begin(Phase phase, std::vector<uint16_t> stepRegisters = {});
  // A request has gone out: a register of the phase's steps marks that step as reached.
  void onRequest(int function, int reg);
  void finish(bool ok) { phase_ = ok ? Phase::Done : Phase::Failed; }
  ProgressSnapshot snapshot(const QString& port) const;

 private:
  std::atomic<Phase> phase_{Phase::Waiting};
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  std::vector<uint16_t> steps_;  // used by the port's own thread only
};

// The registers of the read of all settings, of the download's writes and of the capture's
// block reads, in the order the sequences send them.
std::vector<uint16_t> readStepRegisters();
std::vector<uint16_t> writeStepRegisters();
std::vector<uint16_t> captureBlockRegisters();

// The commands long enough to show a progress line.
bool showsProgress(CommandKind kind);

// "COM1: reading settings 12/44"; for several ports the count done and failed and the port
// furthest behind.
QString progressLine(const std::vector<ProgressSnapshot>& ports);
QString phaseText(const ProgressSnapshot& p);

}  // namespace kestrune::cli
