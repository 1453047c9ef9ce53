/*
 * Builds the dialog and keeps its line of values in step with what is entered. A change to a box
 * or to the step count runs the window's own check on the current texts, and the answer sets that
 * line's text and colour and whether Start can be clicked. Choosing a gain first refills the boxes
 * from the window's defaults. Start merely accepts the dialog; the entered range is read through
 * texts().
 */
#include "windows/tuning/gain_sweep_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace kestrune {

namespace {

const QColor kProblemColour{200, 0, 0};

// A button that Enter never presses: neither the dialog's default nor an automatic one.
QPushButton* plainButton(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QLineEdit* box(const char* name, QWidget* parent) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  b->setFixedWidth(twips(1200));
  return b;
}

}  // namespace

GainSweepDialog::GainSweepDialog(GainSweepDialogSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setObjectName("gainSweep");
  setWindowTitle("Gain Sweep");
  gain_ = new QComboBox(this);
  gain_->setObjectName("sweepGain");
  gain_->addItems(setup_.gains);
  gain_->setCurrentIndex(setup_.firstGain);
  from_ = box("sweepFrom", this);
  to_ = box("sweepTo", this);
  target_ = box("sweepTarget", this);
  steps_ = new QSpinBox(this);
  steps_->setObjectName("sweepSteps");
  // The range is set before any value, so default steps outside it are held at the nearer end: 20
  // with a maximum of 12 becomes 12.
  steps_->setRange(setup_.minSteps, setup_.maxSteps);
  steps_->setFixedWidth(twips(1200));
  auto* form = new QFormLayout;
  form->addRow("Gain", gain_);
  form->addRow("From", from_);
  form->addRow("To", to_);
  form->addRow("Steps", steps_);
  form->addRow(setup_.targetCaption, target_);
  values_ = namedLabel(this, "sweepValues", QString());
  values_->setWordWrap(true);
  start_ = plainButton("Start", "sweepStart", this);
  QPushButton* cancel = plainButton("Cancel", "sweepCancel", this);
  connect(start_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(values_);
  layout->addLayout(buttons);
  connect(gain_, &QComboBox::currentIndexChanged, this, &GainSweepDialog::gainChosen);
  for (QLineEdit* b : {from_, to_, target_})
    connect(b, &QLineEdit::textChanged, this, &GainSweepDialog::update);
  connect(steps_, &QSpinBox::valueChanged, this, &GainSweepDialog::update);
  // The first gain was selected before the signals were connected, so the boxes are filled and
  // Start's state is settled by this direct call.
  gainChosen();
}

// A gain chosen anew starts from its own default range.
void GainSweepDialog::gainChosen() {
  const SweepTexts t = setup_.defaults(gain_->currentIndex());
  from_->setText(t.from);
  to_->setText(t.to);
  // Emptying the target box brings the default back at the next change of gain.
  if (target_->text().isEmpty()) target_->setText(t.target);
  steps_->setValue(t.steps);
  // The setters signal only when a value really changes. Two gains with equal defaults would
  // trigger no check, although the result may depend on the gain's index.
  update();
}

SweepTexts GainSweepDialog::texts() const {
  return {gain_->currentIndex(), from_->text(), to_->text(), target_->text(), steps_->value()};
}

void GainSweepDialog::update() {
  const SweepTextsCheck check = setup_.check(texts());
  start_->setEnabled(check.ok);
  setTextColour(values_, check.ok ? palette().color(QPalette::WindowText) : kProblemColour);
  values_->setText(check.text);
}

}  // namespace kestrune
