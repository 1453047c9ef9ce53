// The main window as the engineer first sees it: menus, toolbar, enabled states, the closing
// question, the web manuals and the About box.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolBar>

#include "session/messages.h"
#include "session/settings_commands.h"
#include "shell/about_box.h"
#include "shell/waiting_window.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

// Builds the main window over a scripted port instead of a simulated drive, since these tests
// concern the window itself. The dialogs are fakes that give prepared answers and record each
// question, folder and address.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest()
      : port(clock), state(port, clock), window(state, dialogs, settings, {}, QString()) {
    // Counts the calls instead of ending the process, so a test can check that the program would
    // end exactly once.
    window.endProgram = [this] { ++ended; };
  }
  QAction* named(const char* name) { return window.findChild<QAction*>(name); }

  test::VirtualClock clock;
  test::ScriptedPort port;
  AppState state;
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  MainWindow window;
  int ended = 0;
};

// The table is the contract for the menus: object name, caption, shortcut and state before a
// connection. Exit, Connect and the Help items work from the start; whatever needs a drive or its
// settings waits.
TEST_F(MainWindowTest, MenusCarryTheirNamesCaptionsShortcutsAndInitialStates) {
  struct Item {
    const char* name;
    const char* text;
    const char* shortcut;
    bool enabled;
  } items[] = {
      {"mnuFileOpen", "&Open", "Ctrl+O", false},
      {"mnuSave", "Save", "Ctrl+S", false},
      {"mnuSaveAs", "&Save As", "", false},
      {"mnuFileClose", "Close", "", false},
      {"nmuExit", "E&xit", "Ctrl+X", true},
      {"mnuConnect", "Co&nnect", "Ctrl+N", true},
      {"sysConfig", "Properties", "", false},
      {"MnuCurrentLoop", "Current Loop", "", false},
      {"mnuPositionLoop", "Position Loop", "", false},
      {"mnuDownloadToDrive", "Download to Drive", "", false},
      {"mnuReset", "Reset Drive", "", false},
      {"mnuScope", "Scope", "", false},
      {"ErrCheck", "Error Log", "", false},
      {"mnuWebUserManual", "User Manual on Web", "", true},
      {"mnuSoftwareManualOnWeb", "Software Manual on Web", "", true},
      {"mnuAbout", "About Orvane Kestrune...", "", true},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    QAction* a = named(i.name);
    ASSERT_NE(a, nullptr);
    // The caption reads as given; where it gives the access letter, that letter is kept.
    EXPECT_EQ(QString(a->text()).remove('&'), QString(i.text).remove('&'));
    // An access letter given in the table must sit at the same place in the real caption. Where
    // the table gives none, as for Save, the menu may choose one, and the comparison above ignores
    // it.
    if (QString(i.text).contains('&')) {
      EXPECT_EQ(a->text(), i.text);
    }
    EXPECT_EQ(a->shortcut(), QKeySequence(i.shortcut));
    EXPECT_EQ(a->isEnabled(), i.enabled);
  }
  // These are object names, matched letter for letter, so their spelling has to stay in step with
  // the window's.
  for (const char* name : {"fileSeperator1", "DrivePeperator0", "DriveSeperator1",
                           "DriveSeperator2", "HelpSeperator1"}) {
    ASSERT_NE(named(name), nullptr) << name;
    EXPECT_TRUE(named(name)->isSeparator());
  }
  QStringList titles;
  for (QAction* a : window.menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Drive", "&Tools", "&Help"}));
}

// Alt+F, Alt+D, Alt+T, Alt+H open the menus, and inside a menu every item has a letter of its
// own, so the keyboard reaches every command.
TEST_F(MainWindowTest, EveryMenuAndItemHasAnAccessLetterOfItsOwn) {
  // Gives the character after the first ampersand in lower case, or a null QChar when there is
  // none or nothing follows it. Co&nnect gives n. Lower case matters because Alt with a letter
  // ignores case, so &S and &s would collide.
  auto letterOf = [](const QString& text) {
    const int at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  QString menuLetters;
  for (QAction* menuAction : window.menuBar()->actions()) {
    SCOPED_TRACE(menuAction->text().toStdString());
    const QChar letter = letterOf(menuAction->text());
    ASSERT_FALSE(letter.isNull());
    EXPECT_FALSE(menuLetters.contains(letter));
    menuLetters += letter;
    // Starts empty for each menu: letters have to differ within one menu, while two menus may use
    // the same one.
    QString itemLetters;
    for (QAction* a : menuAction->menu()->actions()) {
      if (a->isSeparator()) continue;
      SCOPED_TRACE(a->text().toStdString());
      const QChar itemLetter = letterOf(a->text());
      ASSERT_FALSE(itemLetter.isNull());
      EXPECT_FALSE(itemLetters.contains(itemLetter));
      itemLetters += itemLetter;
    }
  }
  EXPECT_EQ(menuLetters, "fdth");
}

TEST_F(MainWindowTest, F10TakesTheKeyboardToTheMenuBar) {
  auto* key = window.findChild<QShortcut*>("menuBarKey");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key(), QKeySequence(Qt::Key_F10));
  window.show();
  // The signal is emitted directly, so the test does not depend on the window having the keyboard
  // focus, which a shortcut needs.
  emit key->activated();
  ASSERT_NE(window.menuBar()->activeAction(), nullptr);
  EXPECT_EQ(window.menuBar()->activeAction()->text(), "&File");
}

TEST_F(MainWindowTest, TheWindowIsTheMdiParentWithoutAMaximiseBox) {
  EXPECT_EQ(window.objectName(), "MDIForm1");
  EXPECT_EQ(window.windowTitle(), "Orvane Kestrune for KD440");
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(window.centralWidget(), window.mdiArea());
  EXPECT_GT(state.ScreenQuarterWidth, 0);
}

TEST_F(MainWindowTest, TheToolbarHasSevenDisabledButtonsWithImages) {
  auto* bar = window.findChild<QToolBar*>("Toolbar1");
  ASSERT_NE(bar, nullptr);
  const QStringList texts{"Open File",     "Save File", "Properties", "Current Loop",
                          "Position Loop", "Scope",     "Error Log"};
  ASSERT_EQ(bar->actions().size(), 7);
  for (int i = 0; i < 7; ++i) {
    QAction* a = bar->actions()[i];
    EXPECT_EQ(a->text(), texts[i]);
    // Object names count from 1, so index 0 is Button1 and index 6 is Button7.
    EXPECT_EQ(a->objectName(), QString("Button%1").arg(i + 1));
    EXPECT_FALSE(a->icon().isNull());
    EXPECT_FALSE(a->isEnabled());
  }
}

// A disabled button's picture is a pale grey copy of the drawing, so that it reads as
// unavailable whatever the style does with coloured pictures.
TEST_F(MainWindowTest, DisabledToolbarButtonsShowGreyedPictures) {
  auto* bar = window.findChild<QToolBar*>("Toolbar1");
  ASSERT_NE(bar, nullptr);
  for (QAction* a : bar->actions()) {
    SCOPED_TRACE(a->text().toStdString());
    // Both modes are taken at the same requested size, so the greyed picture can be compared with
    // the normal one for its dimensions.
    const QImage normal = a->icon().pixmap(32, QIcon::Normal).toImage();
    const QImage disabled = a->icon().pixmap(32, QIcon::Disabled).toImage();
    ASSERT_EQ(disabled.size(), normal.size());
    int drawn = 0, coloured = 0;
    for (int y = 0; y < disabled.height(); ++y) {
      for (int x = 0; x < disabled.width(); ++x) {
        const QColor c = disabled.pixelColor(x, y);
        // Fully transparent pixels are background, and their colour values mean nothing.
        if (c.alpha() == 0) continue;
        ++drawn;
        // A grey has equal red, green and blue, so one differing pair marks the pixel as coloured.
        if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
        // Alpha runs from 0 to 255, so a value below 128 makes each drawn pixel less than about
        // half opaque, which gives the pale look.
        EXPECT_LT(c.alpha(), 128);
      }
    }
    // Without a minimum of drawn pixels an empty picture would pass, since it has no coloured ones
    // either.
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(coloured, 0);
  }
}

TEST_F(MainWindowTest, ToolWindowsAreWiredIntoTheirCommands) {
  // Enables everything that depends on an open port, so a command that is still disabled
  // afterwards would be one without a tool window behind it.
  setDriveCommandsEnabled(window, true);
  // Every tool window is built in.
  for (Command c :
       {Command::FileOpen, Command::Save, Command::SaveAs, Command::Download, Command::Reset,
        Command::Scope, Command::ErrorLog, Command::Properties, Command::CurrentLoop,
        Command::PositionLoop, Command::OpenFileButton, Command::SaveFileButton,
        Command::ScopeButton, Command::ErrorLogButton, Command::PropertiesButton,
        Command::CurrentLoopButton, Command::PositionLoopButton})
    EXPECT_TRUE(window.isEnabled(c)) << static_cast<int>(c);

  // A window installed over another runs in its place.
  int opened = 0;
  // The first of the four entries is the function that opens the window. The other three stay
  // empty because this test only opens it.
  window.installToolWindow(ToolWindow::PositionMode, {[&] { ++opened; }, {}, {}, {}});
  EXPECT_TRUE(window.isEnabled(Command::PositionLoop));
  EXPECT_TRUE(window.isEnabled(Command::PositionLoopButton));
  // The command is triggered with the port open, as in use, where these commands are disabled
  // without a port.
  port.open("COM1", 38400, nullptr);
  window.action(Command::PositionLoopButton)->trigger();
  EXPECT_EQ(opened, 1);
  // The replacement only counts its calls, so the flag must have been set by the main window
  // around it.
  EXPECT_TRUE(state.ToolWindowOpen);
  // What a closed port disables stays disabled when the window becomes available later.
  setDriveCommandsEnabled(window, false);
  window.installToolWindow(ToolWindow::CurrentLoop, {[] {}, {}, {}, {}});
  EXPECT_FALSE(window.isEnabled(Command::CurrentLoop));
}

TEST_F(MainWindowTest, NoToTheExitQuestionKeepsEverything) {
  window.show();
  port.open("COM1", 38400, nullptr);
  // The fake gives this answer to the exit question in place of a person.
  dialogs.answers = {Answer::No};
  named("nmuExit")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const Message& m = dialogs.messages[0];
  EXPECT_EQ(m.text, "Exit Kestrune for KD440?");
  EXPECT_EQ(m.icon, MessageIcon::Information);
  EXPECT_EQ(m.title, "Orvane Kestrune for KD440");
  EXPECT_EQ(m.buttons, MessageButtons::YesNo);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(port.isOpen());
  // No is a full stop to the exit: the window stays visible, the port stays open and the end
  // function is not called.
  EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, YesClosesThePortAndEndsTheProgramFromEveryWayOut) {
  window.show();
  // A waiting window is put up first, so the exit has to take it down together with the main
  // window.
  window.showWaiting("Reading Current Drive Settings");
  port.open("COM1", 38400, nullptr);
  dialogs.answers = {Answer::Yes};
  // The test of No leaves through the menu and this one through the close box; both lead to the
  // same question.
  window.close();  // the close box
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(window.isVisible());
  // Checked before the next line dereferences it: here the waiting window still exists after the
  // exit and is merely hidden.
  ASSERT_NE(window.waitingWindow(), nullptr);
  EXPECT_FALSE(window.waitingWindow()->isVisible());
  EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, TheManualsOpenFromTheWebHost) {
  // The host comes from the settings and the window adds the path, so a changed host moves both
  // manuals.
  settings.host = "https://docs.example";
  named("mnuWebUserManual")->trigger();
  named("mnuSoftwareManualOnWeb")->trigger();
  // The fake keeps the addresses in the order they were opened: the user manual, then the software
  // manual.
  EXPECT_EQ(dialogs.urls,
            (std::vector<QString>{"https://docs.example/uploadfile/kd440m.pdf",
                                  "https://docs.example/uploadfile/KestruneForKD440.pdf"}));
  EXPECT_TRUE(dialogs.messages.empty());
}

// A desktop without a browser: the address is shown so that it can be copied.
TEST_F(MainWindowTest, WithoutABrowserTheManualsAddressIsShown) {
  settings.host = "https://docs.example";
  // Makes the fake report that no browser could be started, which turns the request into a message
  // with the address as its detail.
  dialogs.browserStarts = false;
  named("mnuSoftwareManualOnWeb")->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kNoBrowserText);
  EXPECT_EQ(dialogs.messages[0].detail, "https://docs.example/uploadfile/KestruneForKD440.pdf");
  EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
}

TEST_F(MainWindowTest, ConfigurationFileDialogsOpenInTheFolderUsedLast) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  settings.folders[RecentFolder::Configuration] = "/where/it/was";
  // Answers for two save dialogs: the first picks a file, and the second has no name, which means
  // cancelled.
  dialogs.saveNames = {folder.filePath("axis1.ovd"), std::nullopt};
  window.settingsCommands().saveAs();
  EXPECT_TRUE(QFileInfo::exists(folder.filePath("axis1.ovd")));
  window.settingsCommands().saveAs();    // cancelled
  window.settingsCommands().openFile();  // cancelled
  // The folder each dialog started in. The first uses the remembered one; the save then moves it
  // to the temporary folder. The cancelled second save leaves that alone, so the open dialog
  // starts there too.
  const std::vector<QString> openedIn{"/where/it/was", folder.path(), folder.path()};
  EXPECT_EQ(dialogs.folders, openedIn);
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), folder.path());
  // Each kind of file has its own remembered folder, so saving a configuration must not touch the
  // one for plots.
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "");
}

TEST_F(MainWindowTest, TheCaptionNamesTheFileShown) {
  window.setCaptionFile("/home/engineer/axis 2.ovd");
  EXPECT_EQ(window.windowTitle(), "Orvane Kestrune for KD440 - [axis 2.ovd]");
  // A path with backslashes is cut down to its file name on every platform, so the caption cannot
  // rely on the system's own separator alone.
  window.setCaptionFile("C:\\drives\\x.ovd");
  EXPECT_EQ(window.windowTitle(), "Orvane Kestrune for KD440 - [x.ovd]");
  // An empty name takes the brackets away again and leaves the plain title.
  window.setCaptionFile("");
  EXPECT_EQ(window.windowTitle(), "Orvane Kestrune for KD440");
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheProgramAndOpensItsLinks) {
  named("mnuAbout")->trigger();
  AboutBox* box = window.aboutBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // Not modal, so the main window can still be used while the box is open.
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->objectName(), "Dialog");
  EXPECT_EQ(box->windowTitle(), "Orvane Kestrune for KD440");
  // Dereferences the label at once, so a wrong name crashes the test instead of giving an empty
  // text.
  auto text = [&](const char* name) { return box->findChild<QLabel*>(name)->text(); };
  EXPECT_EQ(text("Label1"), "Orvane Kestrune forKD440");
  EXPECT_EQ(text("lblFirmWareVersion"), "Formware Version:    1.1");
  // Compares with today's year, so the box must work it out at run time and a fixed year would
  // fail later.
  EXPECT_TRUE(text("Label2").endsWith(QString::number(QDate::currentDate().year())));
  EXPECT_EQ(text("Label3(0)"), "/");
  EXPECT_EQ(text("lblOrvaneWebLink"), settings.link1);
  EXPECT_EQ(text("lblOrvaneUSAWebLink"), settings.link2);
  ASSERT_NE(box->findChild<QLabel*>("Image1"), nullptr);

  auto* usa = box->findChild<QLabel*>("lblOrvaneUSAWebLink");
  const QPointF inside(2, 2);
  // A link opens on a click, which takes a press and a release at the same point. The buttons
  // argument is the state after each event: left held after the press, none after the release.
  QMouseEvent press(QEvent::MouseButtonPress, inside, usa->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, usa->mapToGlobal(inside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(usa, &press);
  QApplication::sendEvent(usa, &release);
  // The list holds the second link alone, so the click opened it once and the first link stayed
  // unopened.
  EXPECT_EQ(dialogs.urls, (std::vector<QString>{settings.link2}));

  auto* ok = box->findChild<QPushButton*>("Command1(1)");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  ok->click();
  EXPECT_FALSE(box->isVisible());
}

// The box takes the keyboard as it comes up, so that Enter or Escape closes it, also when it is
// asked for again while it stands behind the main window.
TEST_F(MainWindowTest, TheAboutBoxTakesTheKeyboardEachTimeItIsAskedFor) {
  window.show();
  window.activateWindow();
  const auto activeBecomes = [](QWidget* w) {
    for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i)
      QApplication::processEvents();
    return QApplication::activeWindow() == w;
  };
  ASSERT_TRUE(activeBecomes(&window));
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    named("mnuAbout")->trigger();
    EXPECT_TRUE(activeBecomes(window.aboutBox()));
    window.activateWindow();
    ASSERT_TRUE(activeBecomes(&window));
  }
}

}  // namespace
}  // namespace kestrune
