#pragma once
// One current step Test through the link, without the window: Kp, Ki and the test current
// written, the step started, the response read back in four blocks, and the fault history read
// again afterwards for a trip. The Test button runs it once and a gain sweep once per value, so
// that both send the drive the same requests with the same waits.

#include <functional>
#include <optional>

#include "link/drive_link.h"
#include "settings/settings_image.h"
#include "settings/trip_watch.h"
#include "windows/current_loop/current_loop_inputs.h"

namespace kestrune {

// What a sequence tells its window as it goes.
struct StepTestHooks {
  // The window closed during a wait: the sequence returns without touching the drive again.
  std::function<bool()> gone = [] { return false; };
  // An exchange gave up its attempts; the window reports it at once, before the sequence goes
  // on (a failed block is reported before the next block is read).
  std::function<void()> failed = [] {};
};

class StepTest {
 public:
  StepTest(DriveLink& link, SettingsImage& image) : link_(link), image_(image) {}

  // The gains and the test current last read from or written to the drive.
  CurrentLoopValues last;
  // Whether the drive's Kp and Ki are known: read as the window opened, or written since.
  bool gainsKnown = false;

  // How the four block reads went: each failed block of a drive that still answers is reported
  // and the next one read; a drive that has gone ends the reading at its first failure.
  enum class Blocks { AllRead, SomeFailed, DriveGone };
  struct Result {
    bool started = false;  // the gains, the test current and the step were all written
    Blocks blocks = Blocks::AllRead;
    StepResponse response{};
    CurrentLoopValues values;  // what the Test wrote
  };
  // Writes Kp, Ki and the test current, starts the step and reads the response back. nullopt
  // when the window went during a wait.
  std::optional<Result> run(const CurrentLoopValues& values, const StepTestHooks& hooks);

  // As the window opens: the fault history the first Test's trip is found against.
  bool watchTrips() { return trips_.start(link_); }
  // After a Test: the fault history read again; new entries are a trip of that Test.
  TripWatch::Check checkTrip() { return trips_.afterTest(link_); }

  // Kp and Ki written as a Test writes them, with the long wait before each reply and after it
  // (a sweep puts the drive's own gains back this way). False when a write gave up or the
  // window went.
  bool writeGains(float kp, float ki, const StepTestHooks& hooks);

 private:
  bool writeAndStart(const CurrentLoopValues& v, const StepTestHooks& hooks);
  Blocks readResponse(StepResponse& response, const StepTestHooks& hooks);
  bool writeGain(uint16_t reg, float value, float& last, int entry, const StepTestHooks& hooks);
  bool paced(const Exchange& exchange, const StepTestHooks& hooks);

  DriveLink& link_;
  SettingsImage& image_;
  TripWatch trips_;
};

}  // namespace kestrune
