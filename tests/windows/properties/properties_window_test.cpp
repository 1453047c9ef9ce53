// The Properties window against the simulated drive with a virtual clock: what the opening
// reads and shows, what OK writes, the hidden analog-input fields, and the failure paths.
#include "windows/properties/properties_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>

#include "link/registers.h"
#include "platform/qt_dialogs.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/unit_labels.h"
#include "ui/widgets.h"

namespace kestrune {
namespace {

using test::Request;

constexpr int kReadOrder[] = {0xFC, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0x22, 0x0E, 0x0F, 0x12, 0x13,
                              0x38, 0xFF, 0x28, 0x29, 0x27, 0x33, 0x37, 0x3A, 0xF5, 0xF6};

class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    // A drive as the tests expect it; the factory values differ in places on purpose.
    const std::pair<int, uint16_t> regs[] = {
        {0xFC, 750},   {0xF7, 300},  {0xF8, 650}, {0xF9, 2850},  {0xFA, 507},   {0xFB, 12345},
        {0x22, 4},     {0x0E, 3},    {0x0F, 7},   {0x12, 30000}, {0x13, 10000}, {0x38, 12},
        {0xFF, 0x146}, {0x28, 141},  {0x29, 5},   {0x27, 3000},  {0x33, 3},     {0x37, 1},
        {0x3A, 0},     {0xF5, 1414}, {0xF6, 471}};
    for (auto [r, v] : regs) rig.drive.setReg(r, v);
    w = std::make_unique<PropertiesWindow>(app, dialogs);
    w->setModeCommandSetter([this](const ModeCommandStates& s) { modeCalls.push_back(s); });
    w->show();
  }
  template <class T>
  T* child(const char* name) const {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
  QRadioButton* option(int i) const {
    return child<QRadioButton>(QStringLiteral("Option1(%1)").arg(i).toLatin1().constData());
  }
  void open() {
    w->runOpening();
    requestsAtOpen = rig.requests().size();
  }
  // Requests since the opening ended.
  std::vector<Request> laterRequests() const {
    const auto all = rig.requests();
    return {all.begin() + static_cast<long>(requestsAtOpen), all.end()};
  }
  std::vector<std::pair<int, int>> laterWrites() const {
    std::vector<std::pair<int, int>> out;
    for (const Request& q : laterRequests())
      if (q.function == 6) out.emplace_back(q.address, q.value);
    return out;
  }
  void ok() { child<QPushButton>("cmdOK")->click(); }
  void pressKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
  }

  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  std::unique_ptr<PropertiesWindow> w;
  std::vector<ModeCommandStates> modeCalls;
  size_t requestsAtOpen = 0;
};

TEST_F(Properties, WindowAndControlsCarryTheirNames) {
  EXPECT_EQ(w->objectName(), "sysConfigFrm");
  EXPECT_EQ(w->windowTitle(), "Properties");
  EXPECT_EQ(child<QTimer>("err")->interval(), 500);
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  for (const char* name : {"Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(7)",
                           "txtMaxCurrent", "txtRatedCurrent", "Text3", "Text4", "Text5", "Text6",
                           "Text7", "Text9", "Text10", "Text11"})
    EXPECT_NE(w->findChild<QLineEdit*>(name), nullptr) << name;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) option(i);
  for (const char* name : {"cboMotorPolePair", "Combo1", "Combo2"})
    EXPECT_NE(w->findChild<QComboBox*>(name), nullptr) << name;
  EXPECT_TRUE(child<QPushButton>("cmdOK")->isDefault());
  EXPECT_EQ(child<QPushButton>("Command2")->text(), "Cancel");
  EXPECT_EQ(box("txtMaxCurrent")->maxLength(), 5);
  EXPECT_EQ(box("txtRatedCurrent")->maxLength(), 5);
  EXPECT_EQ(child<QGroupBox>("enableSignalFrame")->title(), "Enable  Signal");
  EXPECT_EQ(option(8)->text(), "Torque   Mode");
  EXPECT_EQ(option(2)->text(), "PUL/DIR");
  EXPECT_EQ(option(3)->text(), "CW/CCW");
  // The visible groups are on screen, the hidden ones and the motor data are not.
  for (const char* name :
       {"activeEdgeFrame", "directionFrame", "enableSignalFrame", "alarmSignalFrame",
        "motorParametersFrame", "electronicGearFrame", "otherSettingsFrame"})
    EXPECT_TRUE(child<QWidget>(name)->isVisible()) << name;
  for (const char* name : {"pulseModeFrame", "endLimitFrame", "inPositionFrame",
                           "operatingModeFrame", "analogInputFrame", "motorData"})
    EXPECT_FALSE(child<QWidget>(name)->isVisible()) << name;
  EXPECT_FALSE(child<QWidget>("motorData")->isEnabled());
  // The pole-pair list as designed, before any read.
  auto* poles = child<QComboBox>("cboMotorPolePair");
  EXPECT_TRUE(poles->isEditable());
  EXPECT_EQ(poles->count(), 2);
  EXPECT_EQ(poles->currentText(), "4");
  EXPECT_EQ(child<QComboBox>("Combo2")->count(), 8);
  EXPECT_EQ(child<QComboBox>("Combo2")->itemText(7), "Mode 7");
  EXPECT_LE(w->width(), 1366);
  EXPECT_LE(w->height(), 768);
}

TEST_F(Properties, ItsFrameStandsAtLeft3000Top2000Twips) {
  PropertiesWindow fresh(app, dialogs);
  // The window has its size before it is on screen: one resized as it is shown is placed by
  // its inside, its frame's title bar above the place (as X11 window managers do it).
  const QSize settled = fresh.size();
  ASSERT_EQ(settled, fresh.sizeHint());
  const QPoint place = fresh.pos();
  EXPECT_EQ(place.y(), twips(2000));
  // Left 3000 twips where the screen is wide enough, else moved in.
  EXPECT_EQ(place, fitOnScreen(&fresh, settled, twipsPoint(3000, 2000)).topLeft());
  fresh.show();
  EXPECT_EQ(fresh.size(), settled);
  EXPECT_EQ(fresh.pos(), place);  // the frame's corner
  EXPECT_EQ(fresh.frameGeometry().topLeft(), place);
}

TEST_F(Properties, OpeningReadsEveryRegisterOnceInOrderAndRefreshesTheImage) {
  open();
  std::vector<Request> expected;
  for (int r : kReadOrder) expected.push_back({3, r, 1});
  EXPECT_EQ(rig.requests(), expected);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(child<QPushButton>("cmdOK")->isEnabled());
  EXPECT_FALSE(app.ToolWindowOpen);  // not one of the exclusive windows

  struct Entry {
    int index;
    float value;
  } entries[] = {{29, 750},   {30, 3.0f},   {31, 6.5f}, {32, 28.5f}, {33, 0.507f}, {34, 0.12345f},
                 {21, 4},     {9, 3},       {10, 7},    {11, 30000}, {20, 10000},  {44, 12},
                 {22, 0x146}, {46, 14.1f},  {45, 5},    {47, 3000},  {35, 3},      {43, 1},
                 {48, 0},     {49, 14.14f}, {50, 4.71f}};
  for (const Entry& e : entries) EXPECT_FLOAT_EQ(app.image[e.index], e.value) << e.index;
  EXPECT_EQ(app.DriveFlags, 0x146);

  EXPECT_EQ(child<QComboBox>("cboMotorPolePair")->currentText(), "4");
  EXPECT_EQ(box("Text1(0)")->text(), "3");  // register 0x0E, "Denominator"
  EXPECT_EQ(box("Text1(1)")->text(), "7");  // register 0x0F, "Numerator"
  EXPECT_EQ(box("Text1(2)")->text(), "30000");
  EXPECT_EQ(box("Text1(3)")->text(), "10000");
  EXPECT_EQ(box("txtMaxCurrent")->text(), "14.14");
  EXPECT_EQ(box("txtRatedCurrent")->text(), "4.71");
  EXPECT_TRUE(box("txtMaxCurrent")->isVisible());
  EXPECT_TRUE(child<QLabel>("peakCurrentCaption")->isVisible());
  EXPECT_EQ(box("Text3")->text(), "3.00");
  EXPECT_EQ(box("Text4")->text(), "6.50");
  EXPECT_EQ(box("Text7")->text(), "28.50");
  EXPECT_EQ(box("Text5")->text(), "0.507");
  EXPECT_EQ(box("Text6")->text(), "0.123450");
  EXPECT_EQ(box("Text1(7)")->text(), "12");
  EXPECT_EQ(box("Text9")->text(), "5");
  EXPECT_EQ(box("Text10")->text(), "14.1");
  EXPECT_EQ(box("Text11")->text(), "3000");
  EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "750");
  EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), "Mode 3");
  EXPECT_TRUE(child<QCheckBox>("Check1(0)")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("Check1(1)")->isChecked());

  // 0x146: falling edge, positive, enable high, alarm active high, PUL/DIR, end limit low,
  // position mode, in-position high.
  for (int on : {1, 5, 16, 11, 2, 7, 10, 14}) EXPECT_TRUE(option(on)->isChecked()) << on;
  for (int off : {0, 4, 15, 12, 3, 6, 9, 8, 13}) EXPECT_FALSE(option(off)->isChecked()) << off;
}

TEST_F(Properties, ValuesOutsideTheListsLeaveThemUnselected) {
  rig.drive.setReg(0xFC, 600);
  rig.drive.setReg(0x33, 9);
  rig.drive.setReg(0x22, 3);
  open();
  EXPECT_EQ(child<QComboBox>("Combo1")->currentIndex(), -1);
  EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
  EXPECT_EQ(app.image[kEntryMotorRatedPower], 600);
  EXPECT_EQ(app.image[kEntryInputSmoothing], 9);
  EXPECT_EQ(child<QComboBox>("cboMotorPolePair")->currentText(), "3");
}

TEST_F(Properties, PulseModeAndOperatingModeGroupsShowWhatTheDriveReports) {
  struct Case {
    uint16_t flags;
    int pulseOption;       // 2 "PUL/DIR", 3 "CW/CCW"
    int modeOption;        // 10 position, 9 velocity, 8 torque, -1 none
    int endLimitOption;    // 6 high, 7 low
    int inPositionOption;  // 14 high, 13 low
  } cases[] = {{0x0000, 2, 10, 7, 13},
               {0x0001, 3, 10, 7, 13},
               {0x0018, 2, 9, 6, 13},
               {0x0120, 2, 8, 7, 14},
               {0x0139, 3, -1, 6, 14}};
  for (const Case& c : cases) {
    w = std::make_unique<PropertiesWindow>(app, dialogs);
    rig.drive.setReg(0xFF, c.flags);
    w->runOpening();
    EXPECT_TRUE(option(c.pulseOption)->isChecked()) << c.flags;
    EXPECT_TRUE(option(c.endLimitOption)->isChecked()) << c.flags;
    EXPECT_TRUE(option(c.inPositionOption)->isChecked()) << c.flags;
    for (int m : {8, 9, 10}) EXPECT_EQ(option(m)->isChecked(), m == c.modeOption) << c.flags;
  }
}

TEST_F(Properties, OperatingModeSwitchesTheMainWindowsTuningCommands) {
  struct Case {
    uint16_t flags;
    int calls;
    std::optional<bool> button, currentLoopMenu, positionLoopMenu;
  } cases[] = {{0x0010, 1, false, false, false},
               {0x0146, 1, true, std::nullopt, true},
               {0x0020, 1, std::nullopt, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    modeCalls.clear();
    w = std::make_unique<PropertiesWindow>(app, dialogs);
    w->setModeCommandSetter([this](const ModeCommandStates& s) { modeCalls.push_back(s); });
    rig.drive.setReg(0xFF, c.flags);
    w->runOpening();
    ASSERT_EQ(static_cast<int>(modeCalls.size()), c.calls) << c.flags;
    EXPECT_EQ(modeCalls[0].currentLoopButton, c.button) << c.flags;
    EXPECT_EQ(modeCalls[0].currentLoopMenu, c.currentLoopMenu) << c.flags;
    EXPECT_EQ(modeCalls[0].positionLoopMenu, c.positionLoopMenu) << c.flags;
  }
}

// The amperes, pulses per revolution and pulses beside the boxes that hold them, each in the
// room its box took alone: the box gives up the unit's width, and no control moves.
TEST_F(Properties, UnitsStandBesideTheirBoxesWithoutMovingAControl) {
  open();
  struct Case {
    const char* box;
    const char* unit;
    const char* text;
  } cases[] = {{"txtMaxCurrent", "peakCurrentUnit", "A"},
               {"txtRatedCurrent", "continuousCurrentUnit", "A"},
               {"Text1(3)", "encoderResolutionUnit", "p/r"},
               {"Text1(2)", "followingErrorUnit", "p"}};
  // A box of the window without a unit: the room every box of the lower row takes.
  const QLineEdit* plain = box("Text1(1)");
  const QWidget* polePairs = child<QWidget>("cboMotorPolePair");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const QLineEdit* b = box(c.box);
    test::expectUnitBesideBox(w.get(), b, child<QLabel>(c.unit), c.text);
    const QRect withUnit =
        test::rectIn(w.get(), b).united(test::rectIn(w.get(), child<QLabel>(c.unit)));
    EXPECT_LE(withUnit.width(), plain->width());
    EXPECT_EQ(withUnit.height(), plain->height());
    EXPECT_EQ(b->parentWidget()->size(), plain->size());
  }
  // The current boxes keep the column of the pole pairs' list.
  for (const char* name : {"txtMaxCurrent", "txtRatedCurrent"}) {
    EXPECT_EQ(test::rectIn(w.get(), box(name)).left(), test::rectIn(w.get(), polePairs).left());
    EXPECT_EQ(test::rectIn(w.get(), box(name)->parentWidget()).right(),
              test::rectIn(w.get(), polePairs).right());
  }
  // Boxes of one column end together, whatever the width of each one's unit.
  for (const auto& [upper, lower] :
       {std::pair("Text1(3)", "Text1(2)"), std::pair("txtMaxCurrent", "txtRatedCurrent")}) {
    EXPECT_EQ(test::rectIn(w.get(), box(upper)).left(), test::rectIn(w.get(), box(lower)).left());
    EXPECT_EQ(test::rectIn(w.get(), box(upper)).right(), test::rectIn(w.get(), box(lower)).right());
  }
  // Boxes without a physical unit have none: pole pairs, and the gear's ratio.
  for (const char* name : {"Text1(0)", "Text1(1)"})
    EXPECT_EQ(box(name)->parentWidget(), child<QWidget>("electronicGearFrame")) << name;
}

TEST_F(Properties, ZeroCurrentLimitsAreHiddenAndNeitherCheckedNorWritten) {
  struct Case {
    uint16_t peak, continuous;
  } cases[] = {{0, 471}, {1414, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.peak << "/" << c.continuous);
    rig.drive.setReg(0xF5, c.peak);
    rig.drive.setReg(0xF6, c.continuous);
    w = std::make_unique<PropertiesWindow>(app, dialogs);
    w->show();
    open();
    EXPECT_EQ(box("txtMaxCurrent")->isVisible(), c.peak > 0);
    EXPECT_EQ(child<QLabel>("peakCurrentCaption")->isVisible(), c.peak > 0);
    EXPECT_EQ(box("txtRatedCurrent")->isVisible(), c.continuous > 0);
    EXPECT_EQ(child<QLabel>("continuousCurrentCaption")->isVisible(), c.continuous > 0);
    EXPECT_EQ(child<QLabel>("peakCurrentUnit")->isVisible(), c.peak > 0);
    EXPECT_EQ(child<QLabel>("continuousCurrentUnit")->isVisible(), c.continuous > 0);
    EXPECT_EQ(app.image[kEntryMaxCurrent], c.peak / 100.0f);
    // A value in a hidden field, which the checks would refuse, is ignored.
    if (c.peak == 0) box("txtMaxCurrent")->setText("99");
    if (c.continuous == 0) box("txtRatedCurrent")->setText("0");
    dialogs.messages.clear();
    ok();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0xFF, 0x146}}));
    EXPECT_TRUE(w->isClosed());
  }
}

TEST_F(Properties, OkWithNothingChangedWritesOnlyTheFlagsWord) {
  open();
  ok();
  EXPECT_EQ(laterRequests(), (std::vector<Request>{{6, 0xFF, 0x146}}));
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, OkWritesEachChangedFieldInOrderAndItsEntry) {
  open();
  child<QComboBox>("cboMotorPolePair")->setEditText("2");
  box("txtMaxCurrent")->setText("10.5");
  box("txtRatedCurrent")->setText("3.456");
  box("Text1(0)")->setText("5");  // denominator, register 0x0E
  box("Text1(1)")->setText("9");  // numerator, register 0x0F
  box("Text1(2)")->setText("0");  // following error limit
  box("Text1(3)")->setText(" 2500 ");
  option(0)->setChecked(true);  // "Up-rising Edge"
  ok();
  const std::vector<std::pair<int, int>> expected = {{0x22, 2},    {0xF5, 1050}, {0xF6, 346},
                                                     {0x0E, 5},    {0x0F, 9},    {0x12, 0},
                                                     {0x13, 2500}, {0xFF, 0x144}};
  EXPECT_EQ(laterWrites(), expected);
  for (const auto& [r, v] : expected) EXPECT_EQ(rig.drive.reg(r), v) << r;
  EXPECT_EQ(app.image[kEntryMotorPolePairs], 2);
  EXPECT_FLOAT_EQ(app.image[kEntryMaxCurrent], 10.5f);
  EXPECT_FLOAT_EQ(app.image[kEntryRatedCurrent], 3.46f);
  EXPECT_EQ(app.image[kEntryGearNumerator], 5);
  EXPECT_EQ(app.image[kEntryGearDenominator], 9);
  EXPECT_EQ(app.image[kEntryFollowingErrorLimit], 0);
  EXPECT_EQ(app.image[kEntryEncoderResolution], 2500);
  EXPECT_EQ(app.image[kEntryFlags], 0x144);
  EXPECT_EQ(app.DriveFlags, 0x144);
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Properties, AFractionIsAcceptedAndTheLinkRoundsIt) {
  open();
  child<QComboBox>("cboMotorPolePair")->setEditText("2.5");
  ok();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(laterWrites().front(), (std::pair<int, int>{0x22, 2}));  // a tie to even
  EXPECT_FLOAT_EQ(app.image[kEntryMotorPolePairs], 2.5f);
}

TEST_F(Properties, ARefusedValueShowsItsMessageKeepsTheFocusThereAndWritesNothing) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"cboMotorPolePair", "1", " Motor Pole Pair value should be an integer value great than 1"},
      {"Text1(0)", "256", "Denominator should be an integer value of 1-255"},
      {"Text1(1)", "abc", "Nominator should be an integer value of 1-255"},
      {"Text1(2)", "65536",
       "Position Following Error Limit value should be an integer value of "
       "0-65,535"},
      {"Text1(3)", "399", "Encoder Resolution value should be an integer value of 400-60,000"},
      {"Text1(3)", "60001", "Encoder Resolution value should be an integer value of 400-60,000"},
      {"Text1(3)", "4e99999", "Encoder Resolution value should be an integer value of 400-60,000"},
      {"txtMaxCurrent", "16.01", "Peak Current Limit value should be 1-16A"},
      {"txtRatedCurrent", "0.34", "The Continuous Current value should be 0.35-6A"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QWidget* field = child<QWidget>(c.field);
    QString before;
    if (auto* list = qobject_cast<QComboBox*>(field)) {
      before = list->currentText();
      list->setEditText(c.text);
    } else {
      before = static_cast<QLineEdit*>(field)->text();
      static_cast<QLineEdit*>(field)->setText(c.text);
    }
    dialogs.messages.clear();
    child<QPushButton>("Command2")->setFocus();
    ok();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, c.message);
    EXPECT_EQ(dialogs.messages[0].title, "Invalid Value");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(w->focusWidget(), field);
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(laterRequests().empty());
    if (auto* list = qobject_cast<QComboBox*>(field))
      list->setEditText(before);
    else
      static_cast<QLineEdit*>(field)->setText(before);
  }
  // The boundary values themselves are accepted.
  box("Text1(2)")->setText("65535");
  box("Text1(3)")->setText("60000");
  box("txtMaxCurrent")->setText("16");
  box("txtRatedCurrent")->setText("0.35");
  dialogs.messages.clear();
  ok();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(laterWrites(),
            (std::vector<std::pair<int, int>>{
                {0xF5, 1600}, {0xF6, 35}, {0x12, 65535}, {0x13, 60000}, {0xFF, 0x146}}));
}

TEST_F(Properties, BitsTheWindowDoesNotShowAreWrittenBackUnchanged) {
  // Pulse mode 0x01, end limit 0x08, operating mode 0x30, in-position 0x100 and the bits
  // above, with every visible option turned over.
  const uint16_t words[] = {0x0000, 0x0001, 0x0008, 0x0010, 0x0020, 0x0030,
                            0x0100, 0x0139, 0xFE39, 0xFFFF, 0x0146};
  for (uint16_t word : words) {
    SCOPED_TRACE(word);
    rig.drive.setReg(0xFF, word);
    w = std::make_unique<PropertiesWindow>(app, dialogs);
    open();
    option(word & 0x02 ? 0 : 1)->setChecked(true);
    option(word & 0x04 ? 4 : 5)->setChecked(true);
    option(word & 0x40 ? 15 : 16)->setChecked(true);
    option(word & 0x80 ? 11 : 12)->setChecked(true);
    ok();
    const uint16_t expected = word ^ 0xC6;
    EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0xFF, expected}}));
    EXPECT_EQ(rig.drive.reg(0xFF), expected);
    EXPECT_EQ(app.image[kEntryFlags], expected);
  }
}

TEST_F(Properties, CancelClosesWithoutWriting) {
  open();
  box("Text1(3)")->setText("2000");
  child<QPushButton>("Command2")->click();
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(laterRequests().empty());
  EXPECT_EQ(app.image[kEntryEncoderResolution], 10000);
}

TEST_F(Properties, SilentDriveOpensEmptyAndReportsHalfASecondLater) {
  rig.drive.faults().silent = true;
  open();
  // The first read was tried four times and gave up: the drive has gone, and the other reads
  // are not tried.
  EXPECT_EQ(rig.requests(), std::vector<Request>(4, Request{3, 0xFC, 1}));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(child<QTimer>("err")->isActive());
  EXPECT_FALSE(w->isClosed());
  EXPECT_FALSE(child<QPushButton>("cmdOK")->isEnabled());
  EXPECT_FALSE(app.DriveIdle());
  for (const char* name : {"Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text3", "Text9"})
    EXPECT_TRUE(box(name)->text().isEmpty()) << name;
  EXPECT_TRUE(child<QComboBox>("cboMotorPolePair")->currentText().isEmpty());
  EXPECT_FALSE(box("txtMaxCurrent")->isVisible());
  for (int i : {0, 1, 4, 5, 11, 12, 15, 16}) EXPECT_FALSE(option(i)->isChecked()) << i;
  EXPECT_TRUE(modeCalls.empty());
  EXPECT_EQ(app.image[kEntryEncoderResolution],
            0);  // the entries of failed reads keep their values

  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  // The window went by its own reads' results; the link's record of the failure is the link's.
  EXPECT_TRUE(app.link.state().ReadFailed);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AnOpeningStopsAtTheFirstReadThatFindsTheDriveGone) {
  const struct {
    const char* what;
    std::function<void(test::DriveRig&)> fault;
    size_t requests;  // the drive saw these, the four attempts of the read that gave up included
  } cases[] = {
      {"silent from the start", [](test::DriveRig& r) { r.drive.faults().silent = true; }, 4},
      {"silent from the flags word on",
       [](test::DriveRig& r) { r.drive.faults().stopAfterRequests = 12; }, 12 + 4},
      // The port closes: the read after it cannot even be sent.
      {"adapter pulled", [](test::DriveRig& r) { r.port.unplugAfterRequests(5); }, 5},
      // A drive that answers, however badly, keeps its retries on every register.
      {"bad CRC", [](test::DriveRig& r) { r.drive.faults().badCrc = true; },
       4 * std::size(kReadOrder)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::DriveRig line;
    AppState state{line.port, line.clock};
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    test::FakeDialogs messages;
    PropertiesWindow window(state, messages);
    c.fault(line);
    const int64_t start = line.clock.nowMs();
    window.runOpening();
    EXPECT_EQ(line.requests().size(), c.requests);
    if (c.requests < std::size(kReadOrder)) {
      // As long as the other windows take to find a drive gone, not the 52 s of all 21 reads.
      EXPECT_LT(line.clock.nowMs() - start, 5000);
    }
    EXPECT_TRUE(messages.messages.empty());
    window.flushDeferredReport();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, kCommFailureText);
    EXPECT_TRUE(window.isClosed());
    EXPECT_TRUE(state.DriveIdle());
  }
}

TEST_F(Properties, TheDeferredReportComesFromTheTimerAfterHalfASecond) {
  rig.drive.faults().silent = true;
  open();
  // The real timer of the window: wait for it in the event loop.
  QEventLoop loop;
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  dialogs.onMessage = [&](const Message&) { QTimer::singleShot(0, &loop, &QEventLoop::quit); };
  loop.exec();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(Properties, AFailedReadOfTheFlagsLeavesTheOptionsAsDesigned) {
  // The motor data answer, then the drive goes quiet from the flags word on.
  rig.drive.faults().stopAfterRequests = 12;
  open();
  EXPECT_EQ(box("Text1(3)")->text(), "10000");
  EXPECT_EQ(app.image[kEntryEncoderResolution], 10000);
  for (int i : {0, 1, 4, 5, 11, 12, 15, 16}) EXPECT_FALSE(option(i)->isChecked()) << i;
  EXPECT_TRUE(modeCalls.empty());
  EXPECT_EQ(app.DriveFlags, 0);
  EXPECT_TRUE(child<QTimer>("err")->isActive());
  w->flushDeferredReport();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(Properties, AReadThatFailsAfterTheFlagsIsReportedToo) {
  // Everything up to the analog input answers; the current limits do not.
  rig.drive.faults().stopAfterRequests = 19;
  open();
  EXPECT_EQ(app.DriveFlags, 0x146);
  EXPECT_FALSE(box("txtMaxCurrent")->isVisible());
  EXPECT_FALSE(child<QPushButton>("cmdOK")->isEnabled());
  EXPECT_TRUE(child<QTimer>("err")->isActive());
  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(Properties, AFailureLeftByAnotherWindowNeitherClosesThisOneNorFailsItsOk) {
  app.link.state().ReadFailed = true;
  app.link.state().WriteFailed = true;
  open();
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  ok();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0xFF, 0x146}}));
}

TEST_F(Properties, ClosedBeforeTheDeferredReportNoLongerMarksTheDriveBusy) {
  rig.drive.faults().silent = true;
  open();
  EXPECT_FALSE(app.DriveIdle());
  child<QPushButton>("Command2")->click();
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  EXPECT_TRUE(app.DriveIdle());
  w->flushDeferredReport();
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Properties, AFailedOpeningIsReportedWhateverTheLinksRecordSaysMeanwhile) {
  rig.drive.faults().silent = true;
  open();
  // Another sequence's exchanges change the link's record while the report waits.
  app.link.state().ReadFailed = false;
  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AWriteFailureOfAnotherSequenceWhileTheWindowIsOpenDoesNotFailItsOk) {
  open();
  // The window opened from the toolbar leaves the main window free: a command there gave up
  // a write meanwhile.
  app.link.state().WriteFailed = true;
  ok();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0xFF, 0x146}}));
}

TEST_F(Properties, OneAttemptBudgetForAllTheWritesOfOneOk) {
  open();
  child<QComboBox>("cboMotorPolePair")->setEditText("2");
  box("Text1(3)")->setText("2000");
  // Pole pairs take eleven failed attempts and succeed on the twelfth; the very next failed
  // attempt, on the encoder resolution, is the twelfth failure of this OK and ends it.
  rig.drive.faults().failNext = 11;
  rig.drive.faults().stopAfterRequests = 1;
  ok();
  const auto later = laterRequests();
  EXPECT_EQ(later.size(), 13u);
  EXPECT_EQ(later[11], (Request{6, 0x22, 2}));
  EXPECT_EQ(later[12], (Request{6, 0x13, 2000}));
  EXPECT_EQ(rig.drive.reg(0x22), 2);
  EXPECT_EQ(app.image[kEntryMotorPolePairs], 2);
  EXPECT_EQ(app.image[kEntryEncoderResolution], 2000);  // the entry of the write that failed
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(app.link.state().WriteFailed);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AFailedFlagsWriteEndsByTheFailurePath) {
  open();
  rig.drive.faults().silent = true;
  ok();
  EXPECT_EQ(laterWrites().size(), 4u);  // write register: four attempts
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
  // Reported by the write's own result; the link keeps its record.
  EXPECT_TRUE(app.link.state().WriteFailed);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AnalogInputBoxesWriteOnEnterWithoutPressingOk) {
  open();
  struct Case {
    const char* box;
    const char* text;
    int reg;
    int word;
    int entry;
    float entryValue;
  } cases[] = {{"Text9", "25", 0x29, 25, 45, 25},
               {"Text10", "8.46", 0x28, 85, 46, 8.5f},
               {"Text11", "2500", 0x27, 2500, 47, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const size_t before = rig.requests().size();
    box(c.box)->setText(c.text);
    pressKey(box(c.box), Qt::Key_Return, "\r");
    const auto all = rig.requests();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), (Request{6, c.reg, c.word}));
    EXPECT_FLOAT_EQ(app.image[c.entry], c.entryValue);
  }
  EXPECT_FALSE(w->isClosed());  // Enter there is not OK
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AnalogInputBoxesTakeOnlyDigitsPointAndSlash) {
  open();
  QLineEdit* offset = box("Text9");
  offset->clear();
  offset->setFocus();
  const struct {
    int key;
    const char* text;
  } keys[] = {{Qt::Key_1, "1"},     {Qt::Key_A, "a"}, {Qt::Key_Minus, "-"}, {Qt::Key_Period, "."},
              {Qt::Key_Space, " "}, {Qt::Key_5, "5"}, {Qt::Key_Slash, "/"}, {Qt::Key_E, "e"}};
  for (const auto& k : keys) pressKey(offset, k.key, k.text);
  EXPECT_EQ(offset->text(), "1.5/");
  pressKey(offset, Qt::Key_Backspace, "\b");
  EXPECT_EQ(offset->text(), "1.5");
}

TEST_F(Properties, AFailedAnalogInputWriteIsReportedAndTheWindowStaysOpen) {
  open();
  rig.drive.faults().silent = true;
  box("Text11")->setText("2000");
  pressKey(box("Text11"), Qt::Key_Enter, "\r");
  EXPECT_EQ(laterRequests().size(), 12u);  // a committed write: twelve attempts
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_FALSE(w->isClosed());
  EXPECT_FLOAT_EQ(app.image[kEntryMaxVelocity], 2000);  // the entry is updated first
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(child<QPushButton>("cmdOK")->isEnabled());
}

TEST_F(Properties, AnAnalogValueBeyondARegisterWordIsRefusedBeforeAnythingIsSent) {
  open();
  box("Text10")->setText("9999");  // 99990 tenths of an ampere
  pressKey(box("Text10"), Qt::Key_Return, "\r");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Invalid Value");
  EXPECT_TRUE(laterRequests().empty());
  EXPECT_FLOAT_EQ(app.image[kEntryPeakCurrent], 14.1f);
}

TEST_F(Properties, SmootherListAndAnalogChecksWriteAtOnce) {
  open();
  auto* smoother = child<QComboBox>("Combo2");
  smoother->setCurrentIndex(6);
  emit smoother->activated(6);
  child<QCheckBox>("Check1(0)")->click();  // was checked: now 0
  child<QCheckBox>("Check1(1)")->click();  // was clear: now 1
  EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0x33, 6}, {0x37, 0}, {0x3A, 1}}));
  EXPECT_EQ(app.image[kEntryInputSmoothing], 6);
  EXPECT_EQ(app.image[kEntryTwoAxisInterpolation], 0);
  EXPECT_EQ(app.image[kEntryReverseAnalogPolarity], 1);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, AnUnreportedAnalogWriteFailureEndsTheNextOkByTheFailurePath) {
  open();
  rig.drive.faults().failNext = 4;  // write register gives up after four attempts
  child<QCheckBox>("Check1(1)")->click();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.link.state().WriteFailed);
  EXPECT_TRUE(app.DriveIdle());
  ok();
  // The flags word is written, then the failure is reported.
  EXPECT_EQ(laterWrites().back(), (std::pair<int, int>{0xFF, 0x146}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(Properties, OkIsIgnoredWhileTheOpeningReads) {
  // The engineer presses OK while the opening still waits for the drive.
  bool pressed = false;
  rig.clock.after(300, [&] {
    pressed = true;
    ok();
  });
  open();
  EXPECT_TRUE(pressed);
  std::vector<Request> expected;
  for (int r : kReadOrder) expected.push_back({3, r, 1});
  EXPECT_EQ(rig.requests(), expected);
  EXPECT_FALSE(w->isClosed());
}

TEST_F(Properties, ClosedWhileOpeningStopsReading) {
  rig.clock.after(300, [&] { w->close(); });
  open();
  EXPECT_TRUE(w->isClosed());
  EXPECT_LT(rig.requests().size(), std::size(kReadOrder));
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Properties, ClosedDuringOkStopsWriting) {
  open();
  box("Text1(0)")->setText("5");
  box("Text1(1)")->setText("9");
  rig.clock.after(30, [&] { w->close(); });
  ok();
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(laterWrites(), (std::vector<std::pair<int, int>>{{0x0E, 5}}));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(app.DriveIdle());
}

// The window as the toolbar opens it, beside the main window, with real message boxes: a box
// that closes over a window that is not modal hands the activation to another window, and the
// focus must come back to the refused field all the same.
class ToolbarProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    main.show();
    w = new PropertiesWindow(app, dialogs, &main);
    w->openModeless();
    w->activateWindow();
    w->runOpening();
    processUntil([this] { return QApplication::activeWindow() == w; });
  }
  static void processUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) QApplication::processEvents();
  }
  // The message box that comes up is closed as soon as its own loop runs.
  static void closeTheMessageBox() {
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
  }
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  QtDialogs dialogs;
  QWidget main;
  PropertiesWindow* w = nullptr;  // the main window's child; deletes itself once closed
};

TEST_F(ToolbarProperties, AfterARefusedValueTheFocusIsBackInTheRefusedField) {
  ASSERT_EQ(QApplication::activeWindow(), w);
  const struct {
    const char* field;
    const char* text;
  } cases[] = {{"Text1(3)", "399"}, {"cboMotorPolePair", "1"}, {"txtRatedCurrent", "0.34"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    QWidget* field = w->findChild<QWidget*>(c.field);
    ASSERT_NE(field, nullptr);
    auto* list = qobject_cast<QComboBox*>(field);
    auto* line = list ? list->lineEdit() : static_cast<QLineEdit*>(field);
    const QString before = line->text();
    line->setText(c.text);
    w->findChild<QPushButton*>("Command2")->setFocus();
    closeTheMessageBox();
    w->findChild<QPushButton*>("cmdOK")->click();
    processUntil([&] { return QApplication::focusWidget() == field; });
    EXPECT_EQ(QApplication::activeWindow(), w);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_FALSE(w->isClosed());
    EXPECT_TRUE(rig.writes().empty());
    // Put back, so that the next case's field is the first one refused.
    line->setText(before);
  }
}

}  // namespace
}  // namespace kestrune
