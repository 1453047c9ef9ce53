/*
 * Builds the labelled fields of the Properties window and shows register words in them. The
 * builders give each widget its object name and place it in a layout; buildMotorData also enters
 * its fields in the caller's FieldMap under their settings entries. showWord later takes such a
 * field as a plain QWidget and finds out its kind at run time, so one call serves text boxes,
 * lists and check boxes.
 */
#include "windows/properties/properties_fields.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "settings/settings_image.h"

namespace kestrune {

QLineEdit* textBox(QWidget* parent, const QString& name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

void addRow(QGridLayout* grid, QLabel* caption, QWidget* field, const char* unit) {
  // An empty QGridLayout already counts one row, so the first field lands in row 1 and row 0 stays
  // empty.
  const int row = grid->rowCount();
  grid->addWidget(caption, row, 0);
  grid->addWidget(field, row, 1);
  if (unit) grid->addWidget(new QLabel(unit, field->parentWidget()), row, 2);
}

QGroupBox* optionGroup(QWidget* parent, const char* name, const char* caption,
                       std::initializer_list<QRadioButton**> buttons,
                       std::initializer_list<std::pair<int, const char*>> options) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  // Buttons and options are walked in step, so `buttons` must hold at least as many pointers as
  // there are options, in the same order.
  auto slot = buttons.begin();
  for (const auto& [index, text] : options) {
    auto* button = new QRadioButton(text, box);
    button->setObjectName(QStringLiteral("Option1(%1)").arg(index));
    layout->addWidget(button);
    **slot = button;
    ++slot;
  }
  return box;
}

QWidget* buildMotorData(QWidget* parent, FieldMap& fields) {
  auto* motorData = new QWidget(parent);
  motorData->setObjectName("motorData");
  // Disabling the parent disables every field placed in it, so none needs its own call.
  motorData->setEnabled(false);
  auto* grid = new QGridLayout(motorData);
  auto* power = new QComboBox(motorData);
  power->setObjectName("Combo1");
  // The watts are also stored as item data, which is what showWord searches: a word of 750 selects
  // the second item, and 600 matches none and clears the selection.
  for (int watts : {400, 750, 1000, 1500}) power->addItem(QString::number(watts), watts);
  power->setCurrentIndex(-1);
  addRow(grid, new QLabel("Motor Rated Power:", motorData), power, "W");
  fields[kEntryMotorRatedPower] = power;
  struct MotorField {
    int entry;
    const char* name;
    const char* caption;
    const char* unit;
  };
  for (const MotorField& f :
       {MotorField{kEntryPhaseResistance, "Text3", "Motor Phase Resistance:", "Ohm"},
        MotorField{kEntryPhaseInductance, "Text4", "Motor Phase Inductance:", "mH"},
        MotorField{kEntryBackEmfConstant, "Text7", "Motor Back EMF Constant:", "V/Krpm"},
        MotorField{kEntryTorqueConstant, "Text5", "Motor Torque Constant:", "Nm/A"},
        MotorField{kEntryMotorInertia, "Text6", "Motor Inertia:", "Kg.m^2"}}) {
    QLineEdit* box = textBox(motorData, f.name);
    addRow(grid, new QLabel(f.caption, motorData), box, f.unit);
    fields[f.entry] = box;
  }
  return motorData;
}

void showWord(QWidget* field, const FieldReading& reading, std::optional<uint16_t> word,
              QChar separator) {
  // The decimals choose the form: with divisor 100 and 2 decimals a word of 1234 shows as 12.34,
  // while -1 shows 1234 itself. A widget of a kind not tested for here is left unchanged.
  if (auto* box = qobject_cast<QLineEdit*>(field)) {
    if (!word)
      box->clear();
    else if (reading.decimals < 0)
      box->setText(QString::number(*word));
    else
      box->setText(formatFixed(readingValue(reading, *word), reading.decimals, separator));
  } else if (auto* list = qobject_cast<QComboBox*>(field)) {
    if (list->isEditable())
      list->setEditText(word ? QString::number(*word) : QString());
    else
      list->setCurrentIndex(word ? list->findData(int{*word}) : -1);
  } else if (auto* check = qobject_cast<QCheckBox*>(field)) {
    check->setChecked(word && *word != 0);
  }
}

}  // namespace kestrune
