/*
 * Builds the analog input fields and turns what the user does in them into signals, writing
 * nothing itself. The constructor makes the widgets, addFieldsTo then lists them by settings entry
 * so that code outside can fill them, and the event filter watches the three boxes that take typed
 * values. Each signal carries the entry or mode it concerns, so the receiver need not know the
 * widgets.
 */
#include "windows/properties/analog_input_panel.h"

#include <QKeyEvent>
#include <algorithm>

#include "settings/settings_image.h"

namespace kestrune {

AnalogInputPanel::AnalogInputPanel(QWidget* parent) : QGroupBox("Analog Input", parent) {
  setObjectName("analogInputFrame");
  auto* grid = new QGridLayout(this);
  smootherList_ = new QComboBox(this);
  smootherList_->setObjectName("Combo2");
  for (int n = 0; n < 8; ++n) smootherList_->addItem(QStringLiteral("Mode %1").arg(n), n);
  smootherList_->setCurrentIndex(-1);
  // activated comes only from a user's choice, so selecting an item from code, as when the field
  // is filled, does not send the mode back out.
  connect(smootherList_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) emit smootherChosen(smootherList_->itemData(index).toInt());
  });
  addRow(grid, new QLabel("Input Smoother", this), smootherList_);
  deadbandBox_ = textBox(this, "Text1(7)");
  deadbandBox_->setReadOnly(true);
  addRow(grid, new QLabel("Deadband(mv):", this), deadbandBox_);

  struct Box {
    int entry;
    const char* name;
    const char* caption;
  };
  const Box boxes[] = {{kEntryAnalogOffset, "Text9", "Offset(mv):"},
                       {kEntryPeakCurrent, "Text10", "Peak Current(A):"},
                       {kEntryMaxVelocity, "Text11", "MAX Velocity (RPM):"}};
  for (size_t i = 0; i < enteredBoxes_.size(); ++i) {
    QLineEdit* box = textBox(this, boxes[i].name);
    addRow(grid, new QLabel(boxes[i].caption, this), box);
    // The filter sees every event of the box; eventFilter finds the box's entry through
    // enteredBoxes_, filled on the next line.
    box->installEventFilter(this);
    enteredBoxes_[i] = {box, boxes[i].entry};
  }
  interpolationBox_ =
      addCheck(kEntryTwoAxisInterpolation, "Check1(0)", "Enable two axes interpolation");
  reversePolarityBox_ =
      addCheck(kEntryReverseAnalogPolarity, "Check1(1)", "Reverse analog input polarity");
}

QCheckBox* AnalogInputPanel::addCheck(int entry, const char* name, const char* text) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(name);
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(box, grid->rowCount(), 0, 1, 2);
  // clicked, unlike toggled, is not emitted by setChecked, so filling the box from a register does
  // not ask for a write.
  connect(box, &QCheckBox::clicked, this,
          [this, entry](bool ticked) { emit checkClicked(entry, ticked); });
  return box;
}

void AnalogInputPanel::addFieldsTo(FieldMap& fields) const {
  fields[kEntryInputSmoothing] = smootherList_;
  fields[kEntryDeadBand] = deadbandBox_;
  for (const EnteredBox& e : enteredBoxes_) fields[e.entry] = e.box;
  fields[kEntryTwoAxisInterpolation] = interpolationBox_;
  fields[kEntryReverseAnalogPolarity] = reversePolarityBox_;
}

bool AnalogInputPanel::eventFilter(QObject* watched, QEvent* event) {
  const auto entered = std::find_if(enteredBoxes_.begin(), enteredBoxes_.end(),
                                    [watched](const EnteredBox& e) { return e.box == watched; });
  if (entered == enteredBoxes_.end() || event->type() != QEvent::KeyPress)
    return QGroupBox::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // Enter writes this field alone; it must not reach the OK button.
    emit boxEntered(entered->box, entered->entry);
    return true;
  }
  const QString text = key->text();
  if (text.isEmpty() || text.at(0) < QChar(' ')) return false;  // Backspace and other controls
  const QChar c = text.at(0);
  // Returning true swallows the key: "7" reaches the box, "-" does not.
  return !(c.isDigit() || c == '.' || c == '/');
}

}  // namespace kestrune
