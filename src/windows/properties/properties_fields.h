#pragma once
// The Properties window's fields: how each kind is built, and how a register read at opening
// shows in it.

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

#include "windows/properties/properties_rules.h"

namespace kestrune {

// The field that shows each settings-image entry the window reads.
using FieldMap = std::map<int, QWidget*>;

QLineEdit* textBox(QWidget* parent, const QString& name);
// A caption, its field and, if given, the field's unit, on a new row of `grid`.
void addRow(QGridLayout* grid, QLabel* caption, QWidget* field, const char* unit = nullptr);
// A frame holding an option pair (or the three operating modes), one above the other; each
// option is named by its index in the window's option array, and its button goes to the
// matching pointer of `buttons`.
QGroupBox* optionGroup(QWidget* parent, const char* name, const char* caption,
                       std::initializer_list<QRadioButton**> buttons,
                       std::initializer_list<std::pair<int, const char*>> options);

// The motor data (rated power, phase resistance and inductance, back EMF and torque constants,
// inertia), disabled, as the window holds them beside its Motor Parameters frame; each field
// goes into `fields` under its entry.
QWidget* buildMotorData(QWidget* parent, FieldMap& fields);

// Shows a register read at opening in its field; nothing when the read failed. A text box
// shows the plain word or its scaled value with the reading's decimals, a list selects the
// item carrying the word (an editable one shows the number), a check box is ticked for a word
// other than 0.
void showWord(QWidget* field, const FieldReading& reading, std::optional<uint16_t> word,
              QChar separator);

}  // namespace kestrune
