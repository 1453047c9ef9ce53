#pragma once
// The Properties window (sysConfigFrm): the drive's signal polarities, motor pole pairs,
// current limits, electronic gear, encoder resolution and following-error limit, read from
// the drive each time it opens and written back on OK. It also holds, out of sight, the motor
// data and analog-input fields, so that opening it refreshes their settings-image entries.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "ui/tool_dialog.h"
#include "windows/properties/analog_input_panel.h"
#include "windows/properties/properties_fields.h"
#include "windows/properties/properties_rules.h"

namespace kestrune {

class PropertiesWindow final : public ToolDialog {
  Q_OBJECT
 public:
  PropertiesWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);

  // How the main window's tuning commands follow the operating mode the drive reports; the
  // main window hands this in, the window itself knows no main window.
  using ModeCommandSetter = std::function<void(const ModeCommandStates&)>;
  void setModeCommandSetter(ModeCommandSetter setter) { setModeCommands_ = std::move(setter); }

 public slots:
  // OK (cmdOK): check the typed values, write what changed and the flags word, close.
  void okClicked();

 protected:
  // Reads the registers behind every field, visible or not.
  void opening() override;

 private:
  void buildControls();
  QWidget* buildSignalRow();
  QWidget* buildSettingsRow();
  QGroupBox* buildMotorParameters(QWidget* parent);
  // A frame of text boxes, each on a row with its caption, each shown under its entry.
  struct TextField {
    QLineEdit** box;
    int entry;
    const char* name;
    const char* captionName;
    const char* caption;
    const char* unitName = nullptr;  // the label of the value's unit beside the box, if any
    const char* unit = nullptr;
  };
  QGroupBox* textFrame(QWidget* parent, const char* name, const char* caption,
                       std::initializer_list<TextField> fields);
  QWidget* buildHiddenFields();
  std::optional<uint16_t> readRegister(uint16_t address);
  void showReading(const FieldReading& reading, std::optional<uint16_t> word);
  void showFlags(uint16_t flags);
  void showOperatingMode(uint16_t flags);
  void showCurrentLimit(const FieldReading& reading, std::optional<uint16_t> word);
  PropertiesInput typedInput() const;
  SignalOptions chosenOptions() const;
  QWidget* fieldOf(PropertiesField field) const;
  void writeChanges(const PropertiesInput& input);
  // The hidden analog-input fields, written as soon as they change.
  void analogEntered(QLineEdit* box, int entry);
  void analogWordChosen(int entry, float value);
  // Runs one write of the analog-input fields as a sequence of its own: its result, or
  // nothing when the window went meanwhile.
  std::optional<bool> writeAtOnce(const std::function<bool()>& write);

  // Visible option pairs.
  QRadioButton* risingEdge_ = nullptr;   // Option1(0)
  QRadioButton* fallingEdge_ = nullptr;  // Option1(1)
  QRadioButton* positive_ = nullptr;     // Option1(5)
  QRadioButton* negative_ = nullptr;     // Option1(4)
  QRadioButton* enableHigh_ = nullptr;   // Option1(16)
  QRadioButton* enableLow_ = nullptr;    // Option1(15)
  QRadioButton* alarmHigh_ = nullptr;    // Option1(11)
  QRadioButton* alarmLow_ = nullptr;     // Option1(12)
  // Hidden option groups, shown as read and never changed by OK.
  QRadioButton* pulseDirection_ = nullptr;  // Option1(2) "PUL/DIR"
  QRadioButton* pulseCwCcw_ = nullptr;      // Option1(3) "CW/CCW"
  QRadioButton* endLimitHigh_ = nullptr;    // Option1(6)
  QRadioButton* endLimitLow_ = nullptr;     // Option1(7)
  QRadioButton* positionMode_ = nullptr;    // Option1(10)
  QRadioButton* velocityMode_ = nullptr;    // Option1(9)
  QRadioButton* torqueMode_ = nullptr;      // Option1(8)
  QRadioButton* inPositionHigh_ = nullptr;  // Option1(14)
  QRadioButton* inPositionLow_ = nullptr;   // Option1(13)

  QComboBox* polePairsBox_ = nullptr;
  QLineEdit* peakCurrentBox_ = nullptr;
  QLineEdit* continuousCurrentBox_ = nullptr;
  QLabel* peakCurrentCaption_ = nullptr;
  QLabel* continuousCurrentCaption_ = nullptr;
  // Each current box with its unit: shown and hidden with the box.
  QWidget* peakCurrentField_ = nullptr;
  QWidget* continuousCurrentField_ = nullptr;
  QLineEdit* denominatorBox_ = nullptr;  // register 0x0E
  QLineEdit* numeratorBox_ = nullptr;    // register 0x0F
  QLineEdit* encoderResolutionBox_ = nullptr;
  QLineEdit* followingErrorBox_ = nullptr;
  AnalogInputPanel* analogInput_ = nullptr;
  // The field each entry read at opening is shown in (not the current limits and the flags
  // word, which have their own).
  FieldMap fields_;

  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;

  ModeCommandSetter setModeCommands_;
  OpeningRecord recorded_;
  // A write register of the analog-input fields gave up since the window opened. It is not
  // reported then; the next OK ends by the failure path for it, once it has written the flags.
  bool analogWriteFailed_ = false;
  // An opening, an OK or an analog-input write is talking to the drive.
  bool busy_ = false;
};

}  // namespace kestrune
