#pragma once
// A tool window's bench against kd440-sim in real time: the line, the run's state on it as the
// connection leaves it (station 1 at 38400 baud, the history of the drive it reached open) and
// dialogs that print. The window itself is the benchmark's own.

#include "bench/support/bench_support.h"
#include "bench/support/printed_dialogs.h"
#include "state/app_state.h"

namespace kestrune::bench {

struct WindowOnSim {
  WindowOnSim() {
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    state.tuningHistory.open({1, 1});
  }
  // False (and the reason printed) when the simulator or the line did not start.
  bool ok() const { return line.ok(); }
  // Shows `window` and runs its opening; false when the opening said anything.
  template <class Window>
  bool open(Window& window) {
    window.show();
    window.runOpening();
    return dialogs.messages == 0;
  }

  SimLine line;
  AppState state{line.port, line.clock};
  PrintedDialogs dialogs;
};

}  // namespace kestrune::bench
