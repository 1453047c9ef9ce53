#include "windows/properties/properties_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "session/messages.h"
#include "settings/parameter_table.h"
#include "ui/widgets.h"

namespace kestrune {

namespace {

QRadioButton* option(QWidget* parent, int index, const char* text) {
  auto* b = new QRadioButton(text, parent);
  b->setObjectName(QStringLiteral("Option1(%1)").arg(index));
  return b;
}

// A frame holding an option pair (or the three operating modes), one above the other.
QGroupBox* optionGroup(QWidget* parent, const char* name, const char* caption,
                       std::initializer_list<QRadioButton**> buttons,
                       std::initializer_list<std::pair<int, const char*>> options) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  auto slot = buttons.begin();
  for (const auto& [index, text] : options) {
    **slot = option(box, index, text);
    layout->addWidget(**slot);
    ++slot;
  }
  return box;
}

QLineEdit* textBox(QWidget* parent, const QString& name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

void addRow(QGridLayout* grid, QLabel* caption, QWidget* field, const char* unit = nullptr) {
  const int row = grid->rowCount();
  grid->addWidget(caption, row, 0);
  grid->addWidget(field, row, 1);
  if (unit) grid->addWidget(new QLabel(unit, field->parentWidget()), row, 2);
}

void setChosen(QRadioButton* whenSet, QRadioButton* whenClear, bool set) {
  (set ? whenSet : whenClear)->setChecked(true);
}

int analogEntry(const QString& name) {
  if (name == "Text9") return kEntryAnalogOffset;
  if (name == "Text10") return kEntryPeakCurrent;
  return kEntryMaxVelocity;
}

}  // namespace

PropertiesWindow::PropertiesWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {std::nullopt, 500}, parent) {
  setObjectName("sysConfigFrm");
  setWindowTitle("Properties");
  buildControls();
  // Moved in where the screen is narrower than the window at its given place (150 % scaling).
  move(fitOnScreen(this, sizeHint(), twipsPoint(3000, 2000)).topLeft());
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

  QWidget* hidden = buildHiddenFields();
  hidden->hide();
}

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

  auto* motor = new QGroupBox("Motor Parameters", row);
  motor->setObjectName("motorParametersFrame");
  auto* motorGrid = new QGridLayout(motor);
  polePairsBox_ = new QComboBox(motor);
  polePairsBox_->setObjectName("cboMotorPolePair");
  polePairsBox_->setEditable(true);
  polePairsBox_->setInsertPolicy(QComboBox::NoInsert);
  polePairsBox_->addItem("2", 2);
  polePairsBox_->addItem("4", 4);
  polePairsBox_->setCurrentIndex(1);
  addRow(motorGrid, namedLabel(motor, "polePairsCaption", "Motor Pole Pairs"), polePairsBox_);
  peakCurrentBox_ = textBox(motor, "txtMaxCurrent");
  peakCurrentBox_->setMaxLength(5);
  peakCurrentCaption_ = namedLabel(motor, "peakCurrentCaption", "Peak Current Limit");
  addRow(motorGrid, peakCurrentCaption_, peakCurrentBox_);
  continuousCurrentBox_ = textBox(motor, "txtRatedCurrent");
  continuousCurrentBox_->setMaxLength(5);
  continuousCurrentCaption_ =
      namedLabel(motor, "continuousCurrentCaption", "Continuous Current Limit");
  addRow(motorGrid, continuousCurrentCaption_, continuousCurrentBox_);
  h->addWidget(motor);

  auto* gear = new QGroupBox("Electronic Gear", row);
  gear->setObjectName("electronicGearFrame");
  auto* gearGrid = new QGridLayout(gear);
  numeratorBox_ = textBox(gear, "Text1(1)");
  addRow(gearGrid, namedLabel(gear, "numeratorCaption", "Numerator"), numeratorBox_);
  denominatorBox_ = textBox(gear, "Text1(0)");
  addRow(gearGrid, namedLabel(gear, "denominatorCaption", "Denominator"), denominatorBox_);
  h->addWidget(gear);

  auto* other = new QGroupBox("Other Settings", row);
  other->setObjectName("otherSettingsFrame");
  auto* otherGrid = new QGridLayout(other);
  encoderResolutionBox_ = textBox(other, "Text1(3)");
  addRow(otherGrid, namedLabel(other, "encoderResolutionCaption", "Encoder Resolution"),
         encoderResolutionBox_);
  followingErrorBox_ = textBox(other, "Text1(2)");
  addRow(otherGrid, namedLabel(other, "followingErrorCaption", "Position Following Error Limit"),
         followingErrorBox_);
  h->addWidget(other);
  return row;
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
  auto* motorData = new QWidget(hidden);
  motorData->setObjectName("motorData");
  motorData->setEnabled(false);
  auto* motorGrid = new QGridLayout(motorData);
  auto* power = new QComboBox(motorData);
  power->setObjectName("Combo1");
  for (int watts : {400, 750, 1000, 1500}) power->addItem(QString::number(watts), watts);
  power->setCurrentIndex(-1);
  addRow(motorGrid, new QLabel("Motor Rated Power:", motorData), power, "W");
  struct MotorField {
    const char* name;
    const char* caption;
    const char* unit;
  };
  for (const MotorField& f : {MotorField{"Text3", "Motor Phase Resistance:", "Ohm"},
                              MotorField{"Text4", "Motor Phase Inductance:", "mH"},
                              MotorField{"Text7", "Motor Back EMF Constant:", "V/Krpm"},
                              MotorField{"Text5", "Motor Torque Constant:", "Nm/A"},
                              MotorField{"Text6", "Motor Inertia:", "Kg.m^2"}})
    addRow(motorGrid, new QLabel(f.caption, motorData), textBox(motorData, f.name), f.unit);
  v->addWidget(motorData);

  auto* analog = new QGroupBox("Analog Input", hidden);
  analog->setObjectName("analogInputFrame");
  auto* grid = new QGridLayout(analog);
  smootherList_ = new QComboBox(analog);
  smootherList_->setObjectName("Combo2");
  for (int n = 0; n < 8; ++n) smootherList_->addItem(QStringLiteral("Mode %1").arg(n), n);
  smootherList_->setCurrentIndex(-1);
  connect(smootherList_, &QComboBox::activated, this, &PropertiesWindow::smootherChosen);
  addRow(grid, new QLabel("Input Smoother", analog), smootherList_);
  auto* deadband = textBox(analog, "Text1(7)");
  deadband->setReadOnly(true);
  addRow(grid, new QLabel("Deadband(mv):", analog), deadband);
  offsetBox_ = textBox(analog, "Text9");
  addRow(grid, new QLabel("Offset(mv):", analog), offsetBox_);
  analogPeakBox_ = textBox(analog, "Text10");
  addRow(grid, new QLabel("Peak Current(A):", analog), analogPeakBox_);
  maxVelocityBox_ = textBox(analog, "Text11");
  addRow(grid, new QLabel("MAX Velocity (RPM):", analog), maxVelocityBox_);
  for (QLineEdit* box : {offsetBox_, analogPeakBox_, maxVelocityBox_})
    box->installEventFilter(this);
  interpolationBox_ = new QCheckBox("Enable two axes interpolation", analog);
  interpolationBox_->setObjectName("Check1(0)");
  reversePolarityBox_ = new QCheckBox("Reverse analog input polarity", analog);
  reversePolarityBox_->setObjectName("Check1(1)");
  for (QCheckBox* box : {interpolationBox_, reversePolarityBox_}) {
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    connect(box, &QCheckBox::clicked, this, [this, box] { analogCheckClicked(box); });
  }
  v->addWidget(analog);
  return hidden;
}

// ---- Opening ----

std::optional<uint16_t> PropertiesWindow::readRegister(uint16_t address) {
  DriveLink& link = app_.link;
  if (!link.readRegistersWithRetries(address, 1)) return std::nullopt;
  return link.replyWord(0);
}

void PropertiesWindow::opening() {
  // A failure another window left on record is not this window's to report.
  LinkState& linkState = app_.link.state();
  linkState.ReadFailed = false;
  linkState.WriteFailed = false;
  busy_ = true;
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  for (const FieldReading& reading : openingReadings()) {
    const std::optional<uint16_t> word = readRegister(parameter(reading.entry).reg);
    if (presence.gone()) return;
    if (!reading.control) {
      // The option buttons stay as designed when any read so far has failed: the window is
      // about to report it and close.
      if (word && !linkState.ReadFailed) showFlags(*word);
      continue;
    }
    showReading(reading, word);
  }
  busy_ = false;
  if (linkState.ReadFailed) {
    // Every field the drive did answer is filled; the report and the close come half a
    // second later, once the window is on screen.
    sequence.keepBusy();
    deferFailureReport();
    return;
  }
  okButton_->setEnabled(true);
}

void PropertiesWindow::showReading(const FieldReading& reading, std::optional<uint16_t> word) {
  QWidget* control = findChild<QWidget*>(reading.control);
  if (reading.entry == kEntryMaxCurrent || reading.entry == kEntryRatedCurrent) {
    showCurrentLimit(reading, word);
    return;
  }
  const QChar separator = systemDecimalSeparator();
  float value = 0;
  if (word) {
    value = reading.decimals < 0 ? *word : scaledReading(*word, reading.divisor, reading.decimals);
    app_.image[reading.entry] = value;
    if (reading.recorded) recorded_[reading.entry] = *word;
  }
  if (auto* box = qobject_cast<QLineEdit*>(control)) {
    if (!word)
      box->clear();
    else
      box->setText(reading.decimals < 0 ? QString::number(*word)
                                        : formatFixed(value, reading.decimals, separator));
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    if (list->isEditable())
      list->setEditText(word ? QString::number(*word) : QString());
    else
      list->setCurrentIndex(word ? list->findData(int{*word}) : -1);
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(word && *word != 0);
  }
}

void PropertiesWindow::showCurrentLimit(const FieldReading& reading, std::optional<uint16_t> word) {
  const bool peak = reading.entry == kEntryMaxCurrent;
  QLineEdit* box = peak ? peakCurrentBox_ : continuousCurrentBox_;
  QLabel* caption = peak ? peakCurrentCaption_ : continuousCurrentCaption_;
  if (word) {
    const float amps = ampsFromHundredths(*word);
    app_.image[reading.entry] = amps;
    recorded_[reading.entry] = *word;
    box->setText(formatShortest(amps, systemDecimalSeparator()));
  }
  // A drive without a limit of this kind reads 0; its field takes no part in OK. A read that
  // failed shows nothing either.
  const bool shown = word && *word > 0;
  box->setVisible(shown);
  caption->setVisible(shown);
}

void PropertiesWindow::showFlags(uint16_t flags) {
  app_.DriveFlags = flags;
  app_.image[kEntryFlags] = flags;
  flagsRead_ = flags;
  const SignalOptions o = signalOptionsOf(flags);
  setChosen(fallingEdge_, risingEdge_, o.fallingEdge);
  setChosen(positive_, negative_, o.positive);
  setChosen(enableHigh_, enableLow_, o.enableHigh);
  setChosen(alarmLow_, alarmHigh_, o.alarmActiveLow);
  setChosen(pulseCwCcw_, pulseDirection_, flags & reg::kFlagPulseMode);
  setChosen(endLimitHigh_, endLimitLow_, flags & reg::kFlagEndLimitLevel);
  setChosen(inPositionHigh_, inPositionLow_, flags & reg::kFlagInPositionLevel);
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
    case OperatingMode::None:
      break;
  }
  if (setModeCommands_) setModeCommands_(modeCommandStates(flags));
}

void PropertiesWindow::deferredFailureDue() {
  // Another Properties window may have cleared the failure since; then this one stays open.
  if (!app_.link.state().ReadFailed) {
    app_.DriveIdle() = true;
    return;
  }
  failurePath();
}

void PropertiesWindow::failurePath() {
  LinkState& linkState = app_.link.state();
  reportCommFailureAndClose();
  linkState.ReadFailed = false;
  linkState.WriteFailed = false;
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
  in.peakCurrentShown = !peakCurrentBox_->isHidden();
  in.continuousCurrentShown = !continuousCurrentBox_->isHidden();
  return in;
}

SignalOptions PropertiesWindow::chosenOptions() const {
  return {fallingEdge_->isChecked(), positive_->isChecked(), enableHigh_->isChecked(),
          alarmLow_->isChecked()};
}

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

void PropertiesWindow::okClicked() {
  if (busy_ || !okButton_->isEnabled()) return;
  const PropertiesInput input = typedInput();
  if (const auto invalid = firstInvalidField(input)) {
    dialogs_.message({invalid->message, MessageIcon::Error, kInvalidValueTitle});
    fieldOf(invalid->field)->setFocus();
    return;
  }
  busy_ = true;
  okButton_->setEnabled(false);
  const Presence presence = this->presence();
  writeChanges(input);
  if (presence.gone()) return;
  busy_ = false;
  okButton_->setEnabled(true);
}

void PropertiesWindow::writeChanges(const PropertiesInput& input) {
  DriveSequence sequence(app_.link);
  const Presence presence = this->presence();
  // One attempt budget for the whole OK: the twelfth failed attempt, on whichever register,
  // ends it.
  int attempts = 0;
  // Writes one field when it differs from what was read; false when the window is gone or the
  // write failed (the failure path has run then).
  auto commit = [&](int entry, float typed, float entryValue, float word) {
    if (typed == recorded_[entry]) return true;
    app_.image[entry] = entryValue;
    const bool ok = app_.link.exchange(Exchange::write(parameter(entry).reg, word), attempts);
    if (presence.gone()) return false;
    if (!ok) {
      failurePath();
      return false;
    }
    recorded_[entry] = typed;
    return true;
  };
  auto commitPlain = [&](int entry, double typed) {
    const float v = static_cast<float>(typed);
    return commit(entry, v, v, v);
  };
  auto commitCurrent = [&](int entry, bool shown, double amps) {
    if (!shown) return true;
    const int hundredths = hundredthsFromAmps(amps);
    return commit(entry, static_cast<float>(hundredths), hundredths / 100.0f,
                  static_cast<float>(hundredths));
  };
  if (!commitPlain(kEntryMotorPolePairs, input.polePairs)) return;
  if (!commitCurrent(kEntryMaxCurrent, input.peakCurrentShown, input.peakCurrent)) return;
  if (!commitCurrent(kEntryRatedCurrent, input.continuousCurrentShown, input.continuousCurrent))
    return;
  if (!commitPlain(kEntryGearNumerator, input.denominator)) return;  // register 0x0E
  if (!commitPlain(kEntryGearDenominator, input.numerator)) return;  // register 0x0F
  if (!commitPlain(kEntryFollowingErrorLimit, input.followingErrorLimit)) return;
  if (!commitPlain(kEntryEncoderResolution, input.encoderResolution)) return;

  const uint16_t flags = composeFlags(flagsRead_, chosenOptions());
  app_.DriveFlags = flags;
  app_.image[kEntryFlags] = flags;
  app_.link.writeRegisterWithRetries(reg::kFlags, flags);
  if (presence.gone()) return;
  // Also a write-register failure of the analog-input fields since the window opened.
  if (app_.link.state().WriteFailed) {
    failurePath();
    return;
  }
  flagsRead_ = flags;
  close();
}

// ---- Hidden analog-input fields ----

bool PropertiesWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box || event->type() != QEvent::KeyPress) return ToolDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Enter writes this field alone; it must not reach the OK button.
    analogEntered(box);
    return true;
  }
  const QString text = key->text();
  if (text.isEmpty() || text.at(0) < QChar(' ')) return false;  // Backspace and other controls
  const QChar c = text.at(0);
  return !(c.isDigit() || c == '.' || c == '/');
}

void PropertiesWindow::analogEntered(QLineEdit* box) {
  // Nothing is written while the drive is busy with this window or its report is due.
  if (busy_ || failureReportPending()) return;
  const int entry = analogEntry(box->objectName());
  double value = leadingNumber(box->text(), systemDecimalSeparator());
  double word = value;
  if (entry == kEntryPeakCurrent) {
    value = roundToPattern(static_cast<float>(value), 1);
    word = value * 10;
  }
  if (!fitsRegisterWord(word)) {
    dialogs_.message({"The value should be 0-65,535", MessageIcon::Error, kInvalidValueTitle});
    box->setFocus();
    return;
  }
  app_.image[entry] = static_cast<float>(value);
  busy_ = true;
  const Presence presence = this->presence();
  bool ok = false;
  {
    DriveSequence sequence(app_.link);
    ok = app_.link.exchange(Exchange::write(parameter(entry).reg, static_cast<float>(word)));
  }
  if (presence.gone()) return;
  busy_ = false;
  if (!ok) showCommFailure(dialogs_, app_.link);
}

void PropertiesWindow::smootherChosen(int index) {
  if (busy_ || failureReportPending() || index < 0) return;
  const int mode = smootherList_->itemData(index).toInt();
  app_.image[kEntryInputSmoothing] = static_cast<float>(mode);
  busy_ = true;
  const Presence presence = this->presence();
  {
    // A failure is not reported here; it stays on record for OK.
    DriveSequence sequence(app_.link);
    app_.link.writeRegisterWithRetries(parameter(kEntryInputSmoothing).reg,
                                       static_cast<float>(mode));
  }
  if (presence.gone()) return;
  busy_ = false;
}

void PropertiesWindow::analogCheckClicked(QCheckBox* box) {
  if (busy_ || failureReportPending()) return;
  const int entry =
      box == interpolationBox_ ? kEntryTwoAxisInterpolation : kEntryReverseAnalogPolarity;
  const float value = box->isChecked() ? 1.0f : 0.0f;
  app_.image[entry] = value;
  busy_ = true;
  const Presence presence = this->presence();
  {
    DriveSequence sequence(app_.link);
    app_.link.writeRegisterWithRetries(parameter(entry).reg, value);
  }
  if (presence.gone()) return;
  busy_ = false;
}

}  // namespace kestrune
