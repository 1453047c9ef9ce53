// The Connect to Drive window inside the main window, against the simulated drive with the
// real read of all settings.
#include "shell/connect_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include "link/registers.h"
#include "shell/main_window.h"
#include "shell/waiting_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

// Puts a real MainWindow over a simulated drive and port that share one virtual clock. A click on
// Open returns after the whole connect sequence has ended, so a test that wants to look at or
// disturb the middle of it queues a callback with clock.after beforehand.
class ConnectWindowTest : public ::testing::Test {
 protected:
  ConnectWindowTest()
      : port(drive, clock),
        state(port, clock),
        window(
            state, dialogs, settings,
            [] {
              return QStringList{"/dev/ttyUSB0", "/dev/ttyS0"};
            },
            QString()) {
    settings.ports[1] = "/tmp/kd440";  // COM2 is the second system device, COM3 has none
    // Empty functions replace the built-in tool windows, so these tests depend on the commands
    // being enabled and not on what the tools do.
    for (ToolWindow w : {ToolWindow::Properties, ToolWindow::CurrentLoop, ToolWindow::PositionMode,
                         ToolWindow::Scope, ToolWindow::ErrorLog})
      window.installToolWindow(w, {[] {}, [] {}, {}, {}});
    // Replaces the step that ends the program, so that closing the main window cannot stop the
    // test run.
    window.endProgram = [] {};
    window.show();
  }
  // Goes through the menu action, as the engineer would. A window that is still loaded is shown
  // again and the same pointer comes back; after an unload the pointer is a new one, so tests must
  // fetch it again.
  ConnectWindow* openForm() {
    window.findChild<QAction*>("mnuConnect")->trigger();
    return window.connectWindow();
  }
  // Looks a control up by its object name. An unknown name gives null, which most callers here
  // dereference directly, so renaming a control means changing these strings too.
  template <typename T>
  T* child(ConnectWindow* form, const char* name) {
    return form->findChild<T*>(name);
  }
  QPushButton* openPort(ConnectWindow* form) { return child<QPushButton>(form, "openPort"); }

  // The order of the members matters: each is built after the ones it is given, and the window,
  // built last, is destroyed first while the state, dialogs and settings it uses still exist.
  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port;
  AppState state;
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  MainWindow window;
};

TEST_F(ConnectWindowTest, LoadsAsAChildWindowWithCom1At38400Station1) {
  ConnectWindow* form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->objectName(), "Form2");
  auto* sub = qobject_cast<QMdiSubWindow*>(form->frame());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), window.mdiArea());
  EXPECT_EQ(sub->windowTitle(), "Connect to Drive");
  EXPECT_FALSE(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(sub->isVisible());

  auto* ports = child<QComboBox>(form, "combo1(0)");
  ASSERT_EQ(ports->count(), 12);
  // The item data holds the COM number, which starts at 1, while the index starts at 0: index 4 is
  // COM5.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ports->itemData(i).toInt(), i + 1);
  EXPECT_EQ(ports->itemText(0), "COM1  /tmp/kd440");
  // The fixture hands in ttyUSB0 first, yet it belongs to COM2, so the numbers do not follow the
  // order of that list. ttyS0 falls to COM1, where the configured /tmp/kd440 takes its place.
  EXPECT_EQ(ports->itemText(1), "COM2  /dev/ttyUSB0");
  EXPECT_EQ(ports->itemText(2), "COM3  (none)");
  EXPECT_EQ(ports->currentIndex(), 0);
  EXPECT_TRUE(ports->isEnabled());

  auto* bauds = child<QComboBox>(form, "combo1(1)");
  EXPECT_EQ(bauds->count(), 3);
  EXPECT_EQ(bauds->currentText(), "38400");
  // isVisibleTo asks whether the control would show if the form did, so this finds a control that
  // is itself hidden. The baud rate and address lists are filled and have a selection although the
  // engineer does not see them.
  EXPECT_FALSE(bauds->isVisibleTo(form));
  auto* addresses = child<QComboBox>(form, "combo1(2)");
  EXPECT_EQ(addresses->count(), 64);
  EXPECT_EQ(addresses->itemText(63), "63");
  EXPECT_EQ(addresses->currentText(), "1");
  EXPECT_FALSE(addresses->isVisibleTo(form));
  // The caption ends in the full-width colon U+FF1A; an ASCII colon would fail the comparison.
  EXPECT_EQ(child<QLabel>(form, "Label2")->text(), QString("Device Number") + QChar(0xFF1A));
  EXPECT_FALSE(child<QLabel>(form, "Label2")->isVisibleTo(form));
  EXPECT_FALSE(child<QLabel>(form, "Label1(1)")->isVisibleTo(form));
  EXPECT_EQ(child<QLabel>(form, "Label1(0)")->text(), "Choose Serial Port:");
  EXPECT_TRUE(child<QLabel>(form, "Label3")->text().startsWith("Please select the right"));

  EXPECT_EQ(openPort(form)->text(), "Open");
  EXPECT_TRUE(openPort(form)->isDefault());
  EXPECT_EQ(child<QPushButton>(form, "Command1")->text(), "Cancel");
  EXPECT_EQ(form->line().portNumber, 1);
  // The usual serial notation: 38400 baud, no parity, eight data bits, two stop bits.
  EXPECT_EQ(form->line().settingsText, "38400,n,8,2");
  EXPECT_EQ(form->line().driveAddress, 1);
}

TEST_F(ConnectWindowTest, OpenConnectsReadsAllSettingsAndCloseDisablesAgain) {
  drive.setReg(reg::kFlags, 0x0010);  // velocity mode: disabled by the connect, enabled by the read
  ConnectWindow* form = openForm();
  QString waitingCaption;
  bool loopsDisabledDuringRead = false;
  // At 1000 ms of virtual time the read is under way. The waiting window is gone again when the
  // click returns, so its caption and the disabled commands have to be sampled from inside the
  // sequence.
  clock.after(1000, [&] {
    if (WaitingWindow* w = window.waitingWindow(); w && w->isVisible())
      waitingCaption = w->windowTitle();
    loopsDisabledDuringRead = !window.isEnabled(Command::CurrentLoop) &&
                              !window.isEnabled(Command::CurrentLoopButton) &&
                              !form->frame()->isVisible();
  });
  openPort(form)->click();

  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.openedDevice(), "/tmp/kd440");
  EXPECT_EQ(waitingCaption, "Reading Current Drive Settings");
  EXPECT_TRUE(loopsDisabledDuringRead);
  // The waiting window must be gone altogether after the read, not merely hidden.
  EXPECT_EQ(window.waitingWindow(), nullptr);
  EXPECT_FALSE(form->frame()->isVisible());
  EXPECT_EQ(openPort(form)->text(), "Close");
  EXPECT_TRUE(openPort(form)->isEnabled());
  // The flags set in the drive above have arrived in the state's image, which shows that the read
  // really took its values from the drive.
  EXPECT_EQ(state.image[kEntryFlags], 0x0010);
  for (Command c : kDriveCommands) EXPECT_TRUE(window.isEnabled(c)) << static_cast<int>(c);

  // Co&nnect shows the same window again, still connected.
  EXPECT_EQ(openForm(), form);
  EXPECT_TRUE(form->frame()->isVisible());
  // The same button now closes the line, so this click disconnects.
  openPort(form)->click();
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(openPort(form)->text(), "Open");
  EXPECT_TRUE(child<QComboBox>(form, "combo1(0)")->isEnabled());
  for (Command c : kDriveCommands) EXPECT_FALSE(window.isEnabled(c)) << static_cast<int>(c);
}

TEST_F(ConnectWindowTest, NoDriveOrNoDeviceEndsInTheFailureMessageWithThePortClosed) {
  ConnectWindow* form = openForm();
  drive.faults().silent = true;
  auto* ports = child<QComboBox>(form, "combo1(0)");
  // A silent drive and a port number without a device must look the same to the engineer: one
  // message, the form still visible and Open ready for another try.
  for (int index : {0, 2}) {  // COM1: nothing answers; COM3: no device at all
    dialogs.messages.clear();
    ports->setCurrentIndex(index);
    openPort(form)->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Unable to Communicate with the Drive. Check your connection and confirm you have "
              "selected the right serial port.");
    EXPECT_EQ(dialogs.messages[0].title, "Communication Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(form->frame()->isVisible());
    EXPECT_EQ(openPort(form)->text(), "Open");
    EXPECT_TRUE(openPort(form)->isEnabled());
  }
  // The failure leaves the selection alone: the last index tried was 2, which is COM3.
  EXPECT_EQ(form->line().portNumber, 3);
  for (Command c : kDriveCommands) EXPECT_FALSE(window.isEnabled(c));
}

TEST_F(ConnectWindowTest, ThePortOfTheLastConnectionIsPreselectedAndKept) {
  settings.rememberedPort = 2;
  ConnectWindow* form = openForm();
  // The remembered value is a COM number and the list index is one less, so 2 selects index 1.
  EXPECT_EQ(child<QComboBox>(form, "combo1(0)")->currentIndex(), 1);
  EXPECT_EQ(form->line().portNumber, 2);

  // A failed connection is not remembered.
  drive.faults().silent = true;
  child<QComboBox>(form, "combo1(0)")->setCurrentIndex(0);
  openPort(form)->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // COM1 was tried and failed, so the number of the earlier connection stays.
  EXPECT_EQ(settings.rememberedPort, 2);

  drive.faults().silent = false;
  form->close();
  // Closing only schedules the deletion, and no event loop runs here to carry it out. Sending the
  // deferred deletes by hand destroys the form, so that openForm builds a new one that reads the
  // settings again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settings.ports[5] = "/tmp/kd440-5";
  form = openForm();
  EXPECT_EQ(form->line().portNumber, 2);
  child<QComboBox>(form, "combo1(0)")->setCurrentIndex(4);
  openPort(form)->click();
  ASSERT_TRUE(port.isOpen());
  EXPECT_EQ(port.openedDevice(), "/tmp/kd440-5");
  EXPECT_EQ(settings.rememberedPort, 5);
}

TEST_F(ConnectWindowTest, ARememberedPortOutsideTheListSelectsCom1) {
  // The list covers COM1 to COM12: 0 lies just below it, 13 just above, and -4 is negative. Each
  // pass cancels and destroys the form, because the remembered port is applied when a form is
  // loaded.
  for (int remembered : {0, 13, -4}) {
    settings.rememberedPort = remembered;
    ConnectWindow* form = openForm();
    EXPECT_EQ(child<QComboBox>(form, "combo1(0)")->currentIndex(), 0) << remembered;
    EXPECT_EQ(form->line().portNumber, 1) << remembered;
    child<QPushButton>(form, "Command1")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConnectWindowTest, TheStatusLineShowsPortDriveAndState) {
  // What the 200 ms poll does between the steps of the test.
  auto text = [this](StatusField f) {
    window.refreshStatusLine();
    return window.statusLabel(f)->text();
  };
  ASSERT_NE(window.findChild<QStatusBar*>("kestruneStatusLine"), nullptr);
  auto* poll = window.findChild<QTimer*>("statusPoll");
  ASSERT_NE(poll, nullptr);
  EXPECT_TRUE(poll->isActive());
  EXPECT_EQ(poll->interval(), 200);
  EXPECT_EQ(text(StatusField::Port), "No port open");
  EXPECT_EQ(text(StatusField::Drive), "");
  EXPECT_EQ(text(StatusField::State), "Not connected");

  ConnectWindow* form = openForm();
  QString duringRead;
  clock.after(1000, [&] { duringRead = text(StatusField::State); });
  openPort(form)->click();
  EXPECT_EQ(duringRead, "Busy");
  EXPECT_EQ(text(StatusField::Port), "COM1  /tmp/kd440");
  // Both identifiers appear in decimal and then in hexadecimal: 0x01B8 is 256 + 184 = 440 and
  // 0x0105 is 256 + 5 = 261.
  EXPECT_EQ(text(StatusField::Drive), "Drive ID 440 / 261 (0x01B8 / 0x0105)");
  EXPECT_EQ(text(StatusField::State), "Connected");

  // The adapter is pulled.
  port.close();
  // The port is closed before the window is told, as when the device disappears. The window
  // handles the loss in a posted event, so the events must be processed before the labels are
  // checked.
  window.lineLost();
  QCoreApplication::processEvents();
  EXPECT_EQ(text(StatusField::Port), "No port open");
  EXPECT_EQ(text(StatusField::Drive), "");
  // A lost line has its own text, distinct from the Not connected that follows a close by the
  // engineer. The next successful connection replaces it.
  EXPECT_EQ(text(StatusField::State), "Line lost");

  // Connected again, then closed by the engineer.
  form = openForm();
  openPort(form)->click();
  ASSERT_EQ(text(StatusField::State), "Connected");
  // The form hid itself after connecting, so it is brought back before its button is used to close
  // the line.
  form = openForm();
  openPort(form)->click();
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(text(StatusField::Port), "No port open");
  EXPECT_EQ(text(StatusField::State), "Not connected");
}

TEST_F(ConnectWindowTest, AFailedConnectionShowsNoDrive) {
  drive.faults().silent = true;
  openPort(openForm())->click();
  EXPECT_EQ(window.statusLabel(StatusField::Port)->text(), "No port open");
  EXPECT_EQ(window.statusLabel(StatusField::State)->text(), "Not connected");
}

TEST_F(ConnectWindowTest, ReturnPressesOpenAsTheDefaultButton) {
  ConnectWindow* form = openForm();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The key goes to the port list, not to the button, so the press has to find its way to Open
  // from a control that has the focus.
  QCoreApplication::sendEvent(child<QComboBox>(form, "combo1(0)"), &press);
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(openPort(form)->text(), "Close");
  // Hidden after connecting: a Return meant for another window leaves the line open.
  ASSERT_FALSE(form->frame()->isVisible());
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The default button now reads Close, so a Return that still reached it would drop the
  // connection.
  QCoreApplication::sendEvent(child<QComboBox>(form, "combo1(0)"), &again);
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(openPort(form)->text(), "Close");
}

TEST_F(ConnectWindowTest, CancelUnloadsTheWindowAndTheNextConnectLoadsAfresh) {
  ConnectWindow* form = openForm();
  child<QComboBox>(form, "combo1(0)")->setCurrentIndex(4);
  // A QPointer turns null when the widget is destroyed, so the test can tell destruction from
  // hiding without touching a dangling pointer.
  QPointer<QWidget> frame = form->frame();
  child<QPushButton>(form, "Command1")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(window.connectWindow(), nullptr);
  EXPECT_FALSE(port.isOpen());
  ConnectWindow* again = openForm();
  ASSERT_NE(again, nullptr);
  // Index 4 had been chosen before the cancel. Port 1 shows that the choice went with the old
  // window.
  EXPECT_EQ(again->line().portNumber, 1);
}

TEST_F(ConnectWindowTest, CancelDuringTheProbesStopsQuietlyAndUnloadsAfterwards) {
  ConnectWindow* form = openForm();
  QPointer<QWidget> frame = form->frame();
  drive.faults().silent = true;
  // The silent drive keeps the connect in its probes, and the cancel arrives 100 ms into them,
  // while the click on Open below is still on the stack.
  clock.after(100, [&] { child<QPushButton>(form, "Command1")->click(); });
  openPort(form)->click();
  // A cancel is the engineer's own decision, so the usual communication error must not appear.
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(port.isOpen());
  ASSERT_FALSE(frame.isNull());  // not destroyed under its own sequence
  EXPECT_FALSE(frame->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.isNull());
}

TEST_F(ConnectWindowTest, ClosedDuringTheReadAfterConnectingItGoesOnceTheReadHasReturned) {
  ConnectWindow* form = openForm();
  QPointer<QWidget> frame = form->frame();
  bool closedDuringRead = false;
  clock.after(1000, [&] {
    // The waiting window exists during the read, so a non-null pointer proves that the close
    // arrived in the middle of it.
    closedDuringRead = window.waitingWindow() != nullptr;
    frame->close();
  });
  openPort(form)->click();
  EXPECT_TRUE(closedDuringRead);
  // The connection stands and the read ran to its end, with the window kept until then.
  EXPECT_TRUE(port.isOpen());
  EXPECT_TRUE(dialogs.messages.empty());
  for (Command c : kDriveCommands) EXPECT_TRUE(window.isEnabled(c)) << static_cast<int>(c);
  ASSERT_FALSE(frame.isNull());
  EXPECT_FALSE(frame->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(window.connectWindow(), nullptr);
  // The next Co&nnect loads it afresh, connected.
  ConnectWindow* again = openForm();
  ASSERT_NE(again, nullptr);
  // The new form takes its button text from the port that is still open, not from the start state.
  EXPECT_EQ(openPort(again)->text(), "Close");
}

// The line goes away by itself (adapter pulled): back to the not-connected state, and one
// message when no sequence is there to report it.
TEST_F(ConnectWindowTest, LineLostReturnsToTheClosedStateAndReportsOnceWhenIdle) {
  // The idle pass expects the main window's message. The other pass pretends that a sequence is
  // running, which would report the loss itself, so the main window must stay quiet.
  for (bool idle : {true, false}) {
    dialogs.messages.clear();
    ConnectWindow* form = openForm();
    // The first pass leaves the port closed, so the second has to connect again.
    if (!port.isOpen()) openPort(form)->click();
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(window.isEnabled(Command::Download));
    port.close();
    // Set after the connect, whose sequence has ended by now, and before lineLost.
    state.DriveIdle() = idle;
    window.lineLost();
    QCoreApplication::processEvents();
    for (Command c : kDriveCommands) EXPECT_FALSE(window.isEnabled(c)) << static_cast<int>(c);
    EXPECT_EQ(openPort(form)->text(), "Open");
    EXPECT_TRUE(openPort(form)->isEnabled());
    ASSERT_EQ(dialogs.messages.size(), idle ? 1u : 0u);
    if (idle) {
      EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
    }
    // No real sequence is there to end, so the flag changed by hand is put back by hand.
    state.DriveIdle() = true;
  }
}

}  // namespace
}  // namespace kestrune
