/*
 * Builds a fixed-size dialog for the drive's signal options, motor limits and gear, fills it
 * register by register when it opens, and writes the values back on OK. opening() hands each word
 * it reads to showReading() or showFlags(), which fill the widgets, the shared settings image and
 * recorded_. okClicked() parses and checks the typed text before writeChanges() works out the
 * writes from recorded_, so OK stays disabled until an opening has gone through without a failed
 * read. busy_ keeps an OK and the immediate writes of the hidden analog-input fields from
 * overlapping. The window can go while the drive is waited for, so a Presence is asked before
 * members are touched again.
 */
#include "windows/properties/properties_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "session/messages.h"
#include "settings/parameter_table.h"
#include "ui/widgets.h"

namespace kestrune {

namespace {

// Checks a button and leaves it to the exclusive group to clear the other, because unchecking the
// checked radio button of such a group has no effect in Qt. The first argument is the button for a
// set bit, so callers choose the order by what the bit means.
void setChosen(QRadioButton* whenSet, QRadioButton* whenClear, bool set) {
  (set ? whenSet : whenClear)->setChecked(true);
}

// These two entries have no place in fields_ and are hidden when the drive reports 0, so
// showReading() must sort them out before it looks up a field.
bool isCurrentLimit(int entry) {
  return entry == kEntryMaxCurrent || entry == kEntryRatedCurrent;
}

}  // namespace

// The 500 is the delay in milliseconds before a failed opening is reported.
PropertiesWindow::PropertiesWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {std::nullopt, 500}, parent) {
  setObjectName("sysConfigFrm");
  setWindowTitle("Properties");
  buildControls();
  // The fixed size settled now, before the window exists on screen: a window that is resized
  // as it is shown has its inside, not its frame, put at the given place.
  ensurePolished();
  // size() is used for the placing below and is right only once the layout has applied its
  // fixed-size constraint.
  layout()->activate();
  // Moved in where the screen is narrower than the window at its given place (150 % scaling).
  move(fitOnScreen(this, size(), twipsPoint(3000, 2000)).topLeft());
}

void PropertiesWindow::buildControls() {
  auto* layout = new QVBoxLayout(this);
  // A fixed-size window that follows its contents, so hiding the current limits shrinks it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(buildSignalRow());
  layout->addWidget(buildSettingsRow());

  okButton_ = new QPushButton("OK", this);
  okButton_->setObjectName("cmdOK");
  okButton_->setDefault(true);
  okButton_->setAutoDefault(true);
  // Until the opening has read the drive there is nothing to write back.
  okButton_->setEnabled(false);
  connect(okButton_, &QPushButton::clicked, this, &PropertiesWindow::okClicked);
  cancelButton_ = new QPushButton("Cancel", this);
  cancelButton_->setObjectName("Command2");
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addSpacing(24);
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  layout->addLayout(buttons);

  // The container is not added to the layout, so it takes no room in the fixed size. As a child of
  // the window it would appear along with it unless hidden explicitly.
  buildHiddenFields()->hide();
}

// Buttons and captions are paired by position: in the first group risingEdge_ goes with index 0
// and "Up-rising Edge". Reordering one list without the other would swap the meaning of the
// buttons.
QWidget* PropertiesWindow::buildSignalRow() {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(optionGroup(row, "activeEdgeFrame", "Active Edge", {&risingEdge_, &fallingEdge_},
                           {{0, "Up-rising Edge"}, {1, "Falling Edge"}}));
  h->addWidget(optionGroup(row, "directionFrame", "Direction", {&positive_, &negative_},
                           {{5, "Positive"}, {4, "Negative"}}));
  h->addWidget(optionGroup(row, "enableSignalFrame", "Enable  Signal", {&enableHigh_, &enableLow_},
                           {{16, "High Level"}, {15, "Low Level"}}));
  h->addWidget(optionGroup(row, "alarmSignalFrame", "Alarm Signal", {&alarmHigh_, &alarmLow_},
                           {{11, "Active High"}, {12, "Active Low"}}));
  return row;
}

QWidget* PropertiesWindow::buildSettingsRow() {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(buildMotorParameters(row));
  // Register 0x0F is this window's "Numerator" and 0x0E its "Denominator": the parameter
  // table's entries 10 and 9.
  h->addWidget(textFrame(
      row, "electronicGearFrame", "Electronic Gear",
      {{&numeratorBox_, kEntryGearDenominator, "Text1(1)", "numeratorCaption", "Numerator"},
       {&denominatorBox_, kEntryGearNumerator, "Text1(0)", "denominatorCaption", "Denominator"}}));
  h->addWidget(textFrame(
      row, "otherSettingsFrame", "Other Settings",
      {{&encoderResolutionBox_, kEntryEncoderResolution, "Text1(3)", "encoderResolutionCaption",
        "Encoder Resolution", "encoderResolutionUnit", "p/r"},
       {&followingErrorBox_, kEntryFollowingErrorLimit, "Text1(2)", "followingErrorCaption",
        "Position Following Error Limit", "followingErrorUnit", "p"}}));
  return row;
}

// For each current limit the box, the caption and the box-with-unit widget are all kept, because
// showCurrentLimit() has to hide the whole row. Only the pole pairs go into fields_ here.
QGroupBox* PropertiesWindow::buildMotorParameters(QWidget* parent) {
  auto* motor = new QGroupBox("Motor Parameters", parent);
  motor->setObjectName("motorParametersFrame");
  auto* grid = new QGridLayout(motor);
  polePairsBox_ = new QComboBox(motor);
  polePairsBox_->setObjectName("cboMotorPolePair");
  // Editable, so a pole-pair count other than 2 or 4 can be typed; NoInsert keeps such a value
  // from being added to the list.
  polePairsBox_->setEditable(true);
  polePairsBox_->setInsertPolicy(QComboBox::NoInsert);
  polePairsBox_->addItem("2", 2);
  polePairsBox_->addItem("4", 4);
  // Index 1 is the "4" entry, shown until opening() has read the register.
  polePairsBox_->setCurrentIndex(1);
  addRow(grid, namedLabel(motor, "polePairsCaption", "Motor Pole Pairs"), polePairsBox_);
  fields_[kEntryMotorPolePairs] = polePairsBox_;
  peakCurrentBox_ = textBox(motor, "txtMaxCurrent");
  peakCurrentBox_->setMaxLength(5);
  peakCurrentCaption_ = namedLabel(motor, "peakCurrentCaption", "Peak Current Limit");
  peakCurrentField_ = boxWithUnit(peakCurrentBox_, "peakCurrentUnit", "A");
  addRow(grid, peakCurrentCaption_, peakCurrentField_);
  continuousCurrentBox_ = textBox(motor, "txtRatedCurrent");
  continuousCurrentBox_->setMaxLength(5);
  continuousCurrentCaption_ =
      namedLabel(motor, "continuousCurrentCaption", "Continuous Current Limit");
  continuousCurrentField_ = boxWithUnit(continuousCurrentBox_, "continuousCurrentUnit", "A");
  addRow(grid, continuousCurrentCaption_, continuousCurrentField_);
  return motor;
}

// Works in two passes, because each row needs the widest unit of the frame before the first row is
// built. With "p/r" and "p", both rows are given "p/r" as the widest, so their boxes can line up.
// A field without a unit puts its bare box in the row. Each new box is stored through f.box, which
// points at the window's own member, so that member is null until this has run.
QGroupBox* PropertiesWindow::textFrame(QWidget* parent, const char* name, const char* caption,
                                       std::initializer_list<TextField> fields) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(name);
  auto* grid = new QGridLayout(frame);
  QString widestUnit;
  for (const TextField& f : fields)
    if (f.unit && frame->fontMetrics().horizontalAdvance(f.unit) >
                      frame->fontMetrics().horizontalAdvance(widestUnit))
      widestUnit = f.unit;
  for (const TextField& f : fields) {
    *f.box = textBox(frame, f.name);
    QWidget* field = f.unit ? boxWithUnit(*f.box, f.unitName, f.unit, widestUnit) : *f.box;
    addRow(grid, namedLabel(frame, f.captionName, f.caption), field);
    // showReading() finds the widget by this key with at(), so an entry that is read at opening
    // and shown the ordinary way must be registered before then.
    fields_[f.entry] = *f.box;
  }
  return frame;
}

QWidget* PropertiesWindow::buildHiddenFields() {
  // Laid out beyond the visible area: the engineer never sees these, but opening the window
  // refreshes the settings-image entries behind them.
  auto* hidden = new QWidget(this);
  hidden->setObjectName("hiddenFields");
  auto* v = new QVBoxLayout(hidden);
  v->addWidget(optionGroup(hidden, "pulseModeFrame", "Pulse Mode", {&pulseDirection_, &pulseCwCcw_},
                           {{2, "PUL/DIR"}, {3, "CW/CCW"}}));
  v->addWidget(optionGroup(hidden, "endLimitFrame", "End Limit", {&endLimitHigh_, &endLimitLow_},
                           {{6, "High Level"}, {7, "Low Level"}}));
  v->addWidget(optionGroup(hidden, "inPositionFrame", "In-position Signal",
                           {&inPositionHigh_, &inPositionLow_},
                           {{14, "High Level"}, {13, "Low Level"}}));
  v->addWidget(optionGroup(hidden, "operatingModeFrame", "Operating Mode",
                           {&positionMode_, &velocityMode_, &torqueMode_},
                           {{10, "Position Mode"}, {9, "Velocity Mode"}, {8, "Torque   Mode"}}));
  // The motor data, shown disabled beside the Motor Parameters frame.
  v->addWidget(buildMotorData(hidden, fields_));

  analogInput_ = new AnalogInputPanel(hidden);
  // Must run before opening(), which shows readings in these fields through the same map as the
  // visible ones.
  analogInput_->addFieldsTo(fields_);
  // The three signals end in two handlers: typed boxes go to analogEntered(), which can refuse the
  // text, while the list and the check boxes go to analogWordChosen(), where a tick becomes 1 and
  // no tick 0.
  connect(analogInput_, &AnalogInputPanel::boxEntered, this, &PropertiesWindow::analogEntered);
  connect(analogInput_, &AnalogInputPanel::smootherChosen, this,
          [this](int mode) { analogWordChosen(kEntryInputSmoothing, static_cast<float>(mode)); });
  connect(analogInput_, &AnalogInputPanel::checkClicked, this,
          [this](int entry, bool ticked) { analogWordChosen(entry, ticked ? 1.0f : 0.0f); });
  v->addWidget(analogInput_);
  return hidden;
}

// ---- Opening ----

std::optional<uint16_t> PropertiesWindow::readRegister(uint16_t address) {
  // An empty result means the read failed, which callers must keep apart from a register that
  // holds 0.
  DriveLink& link = app_.link;
  if (!link.readRegistersWithRetries(address, 1)) return std::nullopt;
  return link.replyWord(0);
}

// Takes the readings in list order and goes on after a failed one, so that the other fields are
// still filled. If the third read fails but the drive still answers, the fourth is read as usual,
// yet failed stays true and OK is never enabled for this opening.
void PropertiesWindow::opening() {
  busy_ = true;
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  bool failed = false;
  bool driveGone = false;
  for (const FieldReading& reading : openingReadings()) {
    std::optional<uint16_t> word;
    // Once the drive has gone (the port closed, or not one byte came back), each further read
    // would only wait out its attempts: the fields left show as reads that failed.
    if (!driveGone) {
      word = readRegister(parameter(reading.entry).reg);
      // The window may have gone during the wait, so this comes before any further use of its
      // members, busy_ included.
      if (presence.gone()) return;
      failed = failed || !word;
      // driveLost() is asked only after a failed read. Once it has said yes, driveGone stays true,
      // because no further read is made that could change it.
      driveGone = !word && app_.link.driveLost();
    }
    if (reading.entry == kEntryFlags) {
      // The option buttons stay as designed when any read so far has failed: the window is
      // about to report it and close.
      if (word && !failed) showFlags(*word);
    } else {
      showReading(reading, word);
    }
  }
  // Lowered on the failure path too. From there the disabled button holds back OK, and
  // failureReportPending() holds back the analog-input writes.
  busy_ = false;
  if (failed) {
    // Every field the drive did answer is filled; the report and the close come half a
    // second later, once the window is on screen.
    deferFailureReport();
    return;
  }
  okButton_->setEnabled(true);
}

// The image gets the converted value, recorded_ the raw word, and only for readings marked as
// recorded. Without a word both keep what they had, but the field is still updated to show the
// failure.
void PropertiesWindow::showReading(const FieldReading& reading, std::optional<uint16_t> word) {
  if (isCurrentLimit(reading.entry)) {
    showCurrentLimit(reading, word);
    return;
  }
  if (word) {
    app_.image[reading.entry] = readingValue(reading, *word);
    if (reading.recorded) recorded_[reading.entry] = *word;
  }
  showWord(fields_.at(reading.entry), reading, word, systemDecimalSeparator());
}

// A word of 250 hundredths goes into the image as 2.5 and into recorded_ as 250. The text uses the
// system's decimal separator, the same one typedInput() parses with, so an untouched box can be
// read back.
void PropertiesWindow::showCurrentLimit(const FieldReading& reading, std::optional<uint16_t> word) {
  const bool peak = reading.entry == kEntryMaxCurrent;
  QLineEdit* box = peak ? peakCurrentBox_ : continuousCurrentBox_;
  QLabel* caption = peak ? peakCurrentCaption_ : continuousCurrentCaption_;
  QWidget* field = peak ? peakCurrentField_ : continuousCurrentField_;
  if (word) {
    const float amps = ampsFromHundredths(*word);
    app_.image[reading.entry] = amps;
    recorded_[reading.entry] = *word;
    box->setText(formatShortest(amps, systemDecimalSeparator()));
  }
  // A drive without a limit of this kind reads 0; its field takes no part in OK. A read that
  // failed shows nothing either.
  const bool shown = word && *word > 0;
  // The box is hidden itself as well as the widget around it, because typedInput() asks the box's
  // isHidden(), which reports only a widget's own state and not that of its parent.
  box->setVisible(shown);
  field->setVisible(shown);
  caption->setVisible(shown);
}

// DriveFlags, the image entry and recorded_ must hold the same word after this. The button for a
// set bit comes first in each call, which is why fallingEdge_ precedes risingEdge_ while positive_
// precedes negative_.
void PropertiesWindow::showFlags(uint16_t flags) {
  app_.DriveFlags = flags;
  app_.image[kEntryFlags] = flags;
  recorded_[kEntryFlags] = flags;
  const SignalOptions o = signalOptionsOf(flags);
  setChosen(fallingEdge_, risingEdge_, o.fallingEdge);
  setChosen(positive_, negative_, o.positive);
  setChosen(enableHigh_, enableLow_, o.enableHigh);
  setChosen(alarmLow_, alarmHigh_, o.alarmActiveLow);
  // These hidden groups take their bits straight from the word, since SignalOptions carries only
  // the four choices the visible buttons offer.
  setChosen(pulseCwCcw_, pulseDirection_, flags & reg::kFlagPulseMode);
  setChosen(endLimitHigh_, endLimitLow_, flags & reg::kFlagEndLimitLevel);
  setChosen(inPositionHigh_, inPositionLow_, flags & reg::kFlagInPositionLevel);
  showOperatingMode(flags);
  // Calling an empty std::function would throw, and the setter is empty until one has been handed
  // in.
  if (setModeCommands_) setModeCommands_(modeCommandStates(flags));
}

void PropertiesWindow::showOperatingMode(uint16_t flags) {
  switch (operatingModeOf(flags)) {
    case OperatingMode::Position:
      positionMode_->setChecked(true);
      break;
    case OperatingMode::Velocity:
      velocityMode_->setChecked(true);
      break;
    case OperatingMode::Torque:
      torqueMode_->setChecked(true);
      break;
    // No button is touched, so the group keeps the choice it had.
    case OperatingMode::None:
      break;
  }
}

// ---- OK ----

PropertiesInput PropertiesWindow::typedInput() const {
  const QChar separator = systemDecimalSeparator();
  auto number = [separator](const QString& text) { return leadingNumber(text, separator); };
  PropertiesInput in;
  in.polePairs = number(polePairsBox_->currentText());
  in.denominator = number(denominatorBox_->text());
  in.numerator = number(numeratorBox_->text());
  in.followingErrorLimit = number(followingErrorBox_->text());
  in.encoderResolution = number(encoderResolutionBox_->text());
  in.peakCurrent = number(peakCurrentBox_->text());
  in.continuousCurrent = number(continuousCurrentBox_->text());
  // The text of a hidden limit is parsed above all the same, so its number counts only when the
  // matching flag here is true.
  in.peakCurrentShown = !peakCurrentBox_->isHidden();
  in.continuousCurrentShown = !continuousCurrentBox_->isHidden();
  return in;
}

// The values are matched to SignalOptions by position. Each button asked here is the one
// showFlags() checks for a true option, so untouched buttons give back the options that were read.
SignalOptions PropertiesWindow::chosenOptions() const {
  return {fallingEdge_->isChecked(), positive_->isChecked(), enableHigh_->isChecked(),
          alarmLow_->isChecked()};
}

// Gives refuseInput() the widget that belongs to a rejected value. The switch has no default, so a
// compiler can warn when PropertiesField gains a value; the null is only for a value outside the
// cases.
QWidget* PropertiesWindow::fieldOf(PropertiesField field) const {
  switch (field) {
    case PropertiesField::PolePairs:
      return polePairsBox_;
    case PropertiesField::Denominator:
      return denominatorBox_;
    case PropertiesField::Numerator:
      return numeratorBox_;
    case PropertiesField::FollowingErrorLimit:
      return followingErrorBox_;
    case PropertiesField::EncoderResolution:
      return encoderResolutionBox_;
    case PropertiesField::PeakCurrent:
      return peakCurrentBox_;
    case PropertiesField::ContinuousCurrent:
      return continuousCurrentBox_;
  }
  return nullptr;
}

// A public slot can be called without a click, hence the test of the button besides busy_. All
// input is checked before the first write, so a refused value leaves both the drive and the image
// as they were.
void PropertiesWindow::okClicked() {
  if (busy_ || !okButton_->isEnabled()) return;
  const PropertiesInput input = typedInput();
  if (const auto invalid = firstInvalidField(input)) {
    refuseInput({invalid->message, MessageIcon::Error, kInvalidValueTitle},
                fieldOf(invalid->field));
    return;
  }
  busy_ = true;
  okButton_->setEnabled(false);
  const Presence presence = this->presence();
  writeChanges(input);
  // writeChanges() closes the window on success and reports and closes on failure, so the members
  // below may be touched only if it is still present.
  if (presence.gone()) return;
  busy_ = false;
  okButton_->setEnabled(true);
}

// The image and DriveFlags take the new value before the write, recorded_ only after the drive has
// accepted it. If the third write fails, the first two stay on the drive and in recorded_, and the
// third keeps its old recorded word.
void PropertiesWindow::writeChanges(const PropertiesInput& input) {
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  DriveLink& link = app_.link;
  // One attempt budget for the whole OK: the twelfth failed attempt, on whichever register,
  // ends it.
  int attempts = 0;
  for (const PropertiesWrite& w : okWrites(input, recorded_, chosenOptions())) {
    app_.image[w.entry] = w.entryValue;
    if (w.entry == kEntryFlags) app_.DriveFlags = static_cast<uint16_t>(w.entryValue);
    const uint16_t address = parameter(w.entry).reg;
    // attempts lives outside the loop, so the committed writes share one count: after five failed
    // attempts on earlier registers, the seventh further one ends the OK.
    // writeRegisterWithRetries() is not handed this count.
    const bool ok = w.committed ? link.exchange(Exchange::write(address, w.word), attempts)
                                : link.writeRegisterWithRetries(address, w.word);
    if (presence.gone()) return;
    if (!ok) {
      reportCommFailureAndClose();
      return;
    }
    recorded_[w.entry] = w.recorded;
  }
  if (analogWriteFailed_) {
    reportCommFailureAndClose();
    return;
  }
  close();
}

// ---- Hidden analog-input fields ----

std::optional<bool> PropertiesWindow::writeAtOnce(const std::function<bool()>& write) {
  // Raised before the write starts, so that an OK or another edit arriving during the wait is
  // turned away.
  busy_ = true;
  const Presence presence = this->presence();
  bool ok = false;
  {
    // The inner block ends the sequence before busy_ is lowered and before a caller can put up a
    // failure message.
    DriveSequence sequence(app_.link);
    ok = write();
  }
  if (presence.gone()) return std::nullopt;
  busy_ = false;
  return ok;
}

// The image takes the new value before the write and keeps it if the write fails. A failure is
// reported straight away and the window stays open, unlike in opening() and OK.
void PropertiesWindow::analogEntered(QLineEdit* box, int entry) {
  // Nothing is written while the drive is busy with this window or its report is due.
  if (busy_ || failureReportPending()) return;
  const std::optional<AnalogWrite> write =
      analogWrite(entry, leadingNumber(box->text(), systemDecimalSeparator()));
  if (!write) {
    refuseInput({"The value should be 0-65,535", MessageIcon::Error, kInvalidValueTitle}, box);
    return;
  }
  app_.image[entry] = write->entryValue;
  const std::optional<bool> ok = writeAtOnce(
      [&] { return app_.link.exchange(Exchange::write(parameter(entry).reg, write->word)); });
  // An empty result means the window went, and then dialogs_ and app_ must not be used, so
  // presence of a result is tested before its value.
  if (ok && !*ok) showCommFailure(dialogs_, app_.link);
}

// The smoother list and the two check boxes: a write register whose failure is not reported
// here but kept for OK.
void PropertiesWindow::analogWordChosen(int entry, float value) {
  if (busy_ || failureReportPending()) return;
  app_.image[entry] = value;
  const std::optional<bool> ok =
      writeAtOnce([&] { return app_.link.writeRegisterWithRetries(parameter(entry).reg, value); });
  if (ok && !*ok) analogWriteFailed_ = true;
}

}  // namespace kestrune
