// The commands that open the tool windows: the port check and the exclusion of the Position
// Mode, Scope and Error Log windows, decided and carried out without a window.
#include "shell/tool_commands.h"

#include <gtest/gtest.h>

#include "link/drive_sequence.h"
#include "session/messages.h"
#include "session/startup.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell_view.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::FakeDialogs;
using test::FakeShellView;

// Each test starts with COM1 already open on the scripted port, so a test of the closed port
// closes it first. The hooks only count their calls. No real window sets or clears OpenWindowMarks
// here, so tests that need an open window set the state by hand.
class ToolCommands : public ::testing::Test {
 protected:
  ToolCommands() : port(clock), state(port, clock) { port.open("COM1", 38400, nullptr); }

  // Hooks that count their calls and note the pointer at the time.
  ToolWindowHooks countingHooks() {
    // The lambdas capture this, so the hooks must not outlive the fixture. The pointer is sampled
    // inside the open call because the command may put it back before it returns, and a check made
    // afterwards would miss the hourglass.
    ToolWindowHooks h;
    h.open = [this] {
      ++opened;
      pointerWhileOpen = view.pointer();
    };
    h.openModeless = [this] {
      ++openedModeless;
      pointerWhileOpen = view.pointer();
    };
    h.toggleAcquisition = [this] { ++toggled; };
    h.beforeOpen = [this] { ++prepared; };
    return h;
  }
  // Builds fresh hooks for each call, but the counters live in the fixture, so they add up over
  // all the runs of a test.
  ToolDecision run(ToolWindow w, Origin o = Origin::Menu) {
    return runToolCommand({state, view, dialogs}, w, o, countingHooks());
  }

  // The order of these three matters: members are built in declaration order, and port takes the
  // clock while state takes both.
  test::VirtualClock clock;
  test::ScriptedPort port;
  AppState state;
  FakeShellView view;
  FakeDialogs dialogs;
  int opened = 0, openedModeless = 0, toggled = 0, prepared = 0;
  Pointer pointerWhileOpen = Pointer::Default;
};

// Each row gives the state before the command and the verdict expected. The closed port outranks
// the marks: Scope with its own mark set still gives PortClosed. With the port open, a window's
// own mark decides between AlreadyOpen or ToggleAcquisition and CloseOthers.
TEST_F(ToolCommands, DecisionsFollowThePortAndTheOpenWindowMarks) {
  struct Case {
    ToolWindow window;
    bool portOpen;
    bool toolWindowOpen;
    int markSet;  // 0: none
    ToolVerdict verdict;
    const char* text;
  } cases[] = {
      {ToolWindow::PositionMode, false, false, 0, ToolVerdict::PortClosed, ""},
      {ToolWindow::Scope, false, true, kMarkScope, ToolVerdict::PortClosed, ""},
      {ToolWindow::ErrorLog, false, false, 0, ToolVerdict::PortClosed, ""},
      {ToolWindow::CurrentLoop, false, false, 0, ToolVerdict::PortClosed, ""},
      {ToolWindow::Properties, false, false, 0, ToolVerdict::PortClosed, ""},
      {ToolWindow::PositionMode, true, false, 0, ToolVerdict::Open, ""},
      {ToolWindow::Scope, true, false, 0, ToolVerdict::Open, ""},
      {ToolWindow::ErrorLog, true, false, 0, ToolVerdict::Open, ""},
      {ToolWindow::PositionMode, true, true, kMarkPositionMode, ToolVerdict::AlreadyOpen, ""},
      {ToolWindow::Scope, true, true, kMarkScope, ToolVerdict::ToggleAcquisition, ""},
      {ToolWindow::ErrorLog, true, true, kMarkErrorLog, ToolVerdict::AlreadyOpen, ""},
      {ToolWindow::PositionMode, true, true, kMarkScope, ToolVerdict::CloseOthers,
       "Please close other opened window(s)"},
      {ToolWindow::Scope, true, true, kMarkPositionMode, ToolVerdict::CloseOthers,
       "Please close opened window(s) before you can open scope"},
      {ToolWindow::ErrorLog, true, true, 0, ToolVerdict::CloseOthers,
       "Please close opened window(s)"},
      // Current Loop and Properties ignore the exclusive windows.
      {ToolWindow::CurrentLoop, true, true, kMarkScope, ToolVerdict::Open, ""},
      {ToolWindow::Properties, true, true, kMarkPositionMode, ToolVerdict::Open, ""},
  };
  for (const Case& c : cases) {
    // Prints the row index on failure. The loop must bind by reference, since the subtraction
    // needs the address of the array element itself.
    SCOPED_TRACE(&c - cases);
    // A new state for each row keeps the marks of one case from reaching the next. The fixture's
    // port is open throughout; the closed port of a row comes only from the argument to
    // decideToolCommand.
    AppState s(port, clock);
    s.ToolWindowOpen = c.toolWindowOpen;
    // With 0 no mark is set. The ErrorLog row uses this with ToolWindowOpen true: a tool window is
    // open but it is not the Error Log, so the verdict is CloseOthers.
    if (c.markSet) s.OpenWindowMarks[c.markSet] = true;
    ToolDecision d = decideToolCommand(c.window, s, c.portOpen);
    EXPECT_EQ(d.verdict, c.verdict);
    EXPECT_EQ(d.closeOthersText, c.text);
  }
}

TEST_F(ToolCommands, APortClosedGivesTheCommunicationFailureAndOpensNothing) {
  port.close();
  for (ToolWindow w : {ToolWindow::PositionMode, ToolWindow::Scope, ToolWindow::ErrorLog,
                       ToolWindow::CurrentLoop, ToolWindow::Properties}) {
    dialogs.messages.clear();
    run(w);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
    EXPECT_EQ(dialogs.messages[0].title, "Cmmunication Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  }
  // The counters cover all five runs, so a single hook call by one of the windows would show here.
  EXPECT_EQ(opened + openedModeless + toggled, 0);
  EXPECT_FALSE(state.ToolWindowOpen);
  // Properties puts the pointer back and closes a waiting window left open.
  EXPECT_EQ(view.pointer(), Pointer::Default);
  // One hide over five commands: the other four windows leave the waiting window alone.
  EXPECT_EQ(view.hides, 1);
}

// The DriveSequence object only has to exist for the link to count as busy, so it must stay in
// scope until the loops end. The port is open here, which leaves the sequence as the reason for
// the refusal.
TEST_F(ToolCommands, NoToolWindowOpensWhileASettingsSequenceRuns) {
  // A download runs behind the Process in Progress window; every tool command does nothing.
  DriveSequence download(state.link);
  for (ToolWindow w : {ToolWindow::PositionMode, ToolWindow::Scope, ToolWindow::ErrorLog,
                       ToolWindow::CurrentLoop, ToolWindow::Properties}) {
    for (Origin o : {Origin::Menu, Origin::Toolbar}) {
      SCOPED_TRACE(static_cast<int>(w) * 2 + static_cast<int>(o));
      EXPECT_EQ(run(w, o).verdict, ToolVerdict::SequenceRunning);
    }
  }
  EXPECT_EQ(opened + openedModeless + toggled, 0);
  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ToolCommands, AnExclusiveWindowSetsToolWindowOpenBeforeItOpens) {
  bool setWhenOpened = false;
  ToolWindowHooks hooks;
  hooks.open = [&] { setWhenOpened = state.ToolWindowOpen; };
  // Passes its own hooks instead of countingHooks because the flag has to be read from inside the
  // open call.
  runToolCommand({state, view, dialogs}, ToolWindow::ErrorLog, Origin::Menu, hooks);
  EXPECT_TRUE(setWhenOpened);
}

// With no open hook there is no window that could later clear the flag. If it stayed set with no
// mark, the next exclusive window would be answered with CloseOthers.
TEST_F(ToolCommands, AWindowNotBuiltYetLeavesToolWindowOpenClear) {
  runToolCommand({state, view, dialogs}, ToolWindow::Scope, Origin::Menu, ToolWindowHooks{});
  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_TRUE(dialogs.messages.empty());
}

// Menu and toolbar both reach the same toggle, hence the count of 2. The two refused windows then
// report in the order they were run, each with its own text.
TEST_F(ToolCommands, TheOpenScopeIsPausedOrResumedAndOthersAreTold) {
  state.ToolWindowOpen = true;
  state.OpenWindowMarks[kMarkScope] = true;
  run(ToolWindow::Scope);
  run(ToolWindow::Scope, Origin::Toolbar);
  EXPECT_EQ(toggled, 2);
  run(ToolWindow::PositionMode);
  run(ToolWindow::ErrorLog);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, kCloseOtherWindows);
  EXPECT_EQ(dialogs.messages[1].text, kCloseOpenedWindows);
  for (const Message& m : dialogs.messages) {
    EXPECT_EQ(m.icon, MessageIcon::None);
    EXPECT_EQ(m.title, kProgramTitle);
  }
  EXPECT_EQ(opened, 0);
}

TEST_F(ToolCommands, TheOpenPositionModeWindowIsLeftAlone) {
  state.ToolWindowOpen = true;
  state.OpenWindowMarks[kMarkPositionMode] = true;
  EXPECT_EQ(run(ToolWindow::PositionMode).verdict, ToolVerdict::AlreadyOpen);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(dialogs.messages.empty());
  // Its closing mark is cleared first, whatever follows.
  EXPECT_EQ(prepared, 1);
}

// The origin makes the difference: from the menu the same command with a closed port ends in the
// communication failure, as tested above.
TEST_F(ToolCommands, PropertiesFromTheToolbarOpensModelessWithoutAPortCheck) {
  port.close();
  run(ToolWindow::Properties, Origin::Toolbar);
  EXPECT_EQ(openedModeless, 1);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(pointerWhileOpen, Pointer::Hourglass);
  EXPECT_EQ(view.pointer(), Pointer::Default);
}

TEST_F(ToolCommands, PositionLoopFromTheToolbarShowsTheHourglassUntilTheWindowCloses) {
  run(ToolWindow::PositionMode, Origin::Toolbar);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(pointerWhileOpen, Pointer::Hourglass);
  EXPECT_EQ(view.pointer(), Pointer::Default);
  view.pointers.clear();
  // Cleared by hand because the counting hook never does it. With the flag set and no mark, the
  // second command would be refused, and the empty pointer list would prove nothing about opening
  // from the menu.
  state.ToolWindowOpen = false;
  run(ToolWindow::PositionMode, Origin::Menu);
  EXPECT_TRUE(view.pointers.empty());
}

// Every value is first set to something other than its default, so a default that
// applyStartupDefaults forgets to write fails the checks below instead of passing on its initial
// value.
TEST(StartupDefaults, EveryProcessWideValueIsSet) {
  test::VirtualClock clock;
  test::ScriptedPort port(clock);
  AppState state(port, clock);
  state.ToolWindowOpen = true;
  state.OpenWindowMarks.fill(true);
  state.traces = TraceState{};
  state.traces.currentOn = state.traces.velocityOn = state.traces.posErrOn = false;
  state.traces.posBakOn = state.traces.posRefOn = true;
  state.traces.traceTimeCode = 3;
  state.traces.encoderResolution = 1;
  state.pulseGenerator = {1, 2, 3, 4};
  state.curveColours.current = Qt::black;

  applyStartupDefaults(state, 1366, 768);
  // A quarter of the screen in whole pixels: 1366 / 4 is 341.5 and is cut to 341, while 768 / 4 is
  // exactly 192.
  EXPECT_EQ(state.ScreenQuarterWidth, 341);
  EXPECT_EQ(state.ScreenQuarterHeight, 192);
  EXPECT_FALSE(state.ToolWindowOpen);
  // The marks are numbered from 1, as 0 stands for no mark in the decision table above.
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(state.OpenWindowMarks[i]);
  EXPECT_TRUE(state.traces.currentOn && state.traces.velocityOn && state.traces.posErrOn);
  EXPECT_FALSE(state.traces.posBakOn || state.traces.posRefOn);
  EXPECT_EQ(state.traces.traceTimeCode, 10);
  EXPECT_EQ(state.traces.encoderResolution, 4000);
  EXPECT_EQ(state.pulseGenerator.velocityRpm, 300);
  EXPECT_EQ(state.pulseGenerator.accelerationRps2, 200);
  EXPECT_EQ(state.pulseGenerator.distancePulses, 40000);
  EXPECT_EQ(state.pulseGenerator.intervalMs, 100);
  EXPECT_EQ(state.curveColours.current, CurveColours{}.current);
}

}  // namespace
}  // namespace kestrune
