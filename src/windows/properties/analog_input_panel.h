#pragma once
// The Analog Input group the Properties window holds out of sight: its fields are filled as
// the window opens, and each is written to the drive as soon as it changes, not by OK. The
// panel says what changed; the window writes it.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <array>

#include "windows/properties/properties_fields.h"

namespace kestrune {

class AnalogInputPanel final : public QGroupBox {
  Q_OBJECT
 public:
  explicit AnalogInputPanel(QWidget* parent);

  // Puts each field under the settings-image entry it shows.
  void addFieldsTo(FieldMap& fields) const;

 signals:
  // Enter in the offset, peak current or maximum velocity box: that box alone is to be
  // written, to `entry`.
  void boxEntered(QLineEdit* box, int entry);
  // An Input Smoother item was clicked; it carries the smoother mode.
  void smootherChosen(int mode);
  // One of the two check boxes was clicked: its entry, and whether it is now ticked.
  void checkClicked(int entry, bool ticked);

 protected:
  // The three boxes that Enter writes take only digits, "." and "/" (and Backspace).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct EnteredBox {
    QLineEdit* box;
    int entry;
  };
  QCheckBox* addCheck(int entry, const char* name, const char* text);

  QComboBox* smootherList_ = nullptr;
  QLineEdit* deadbandBox_ = nullptr;  // shown, never written
  std::array<EnteredBox, 3> enteredBoxes_{};
  QCheckBox* interpolationBox_ = nullptr;
  QCheckBox* reversePolarityBox_ = nullptr;
};

}  // namespace kestrune
