#pragma once
// The main window as the engineer has it after connecting: the state, the simulated drive behind
// an in-process port at 38400 baud, station address 1, the virtual clock, scripted dialogs and
// preferences, and the drive commands enabled as a read of all settings leaves them.

#include "shell/main_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/virtual_clock.h"

namespace kestrune::test {

struct MainWindowRig {
  MainWindowRig() {
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    setDriveCommandsEnabled(window, true);
  }

  VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  AppState state{port, clock};
  FakeDialogs dialogs;
  FakeAppSettings settings;
  MainWindow window{state, dialogs, settings, {}, {}};
};

}  // namespace kestrune::test
