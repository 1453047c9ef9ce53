#include "windows/current_loop/sweep_dialog.h"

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

SweepDialog::SweepDialog(const SweepDialogSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup) {
  setObjectName("gainSweep");
  setWindowTitle("Gain Sweep");
  gain_ = new QComboBox(this);
  gain_->setObjectName("sweepGain");
  gain_->addItems({"Kp", "Ki"});
  from_ = box("sweepFrom", this);
  to_ = box("sweepTo", this);
  target_ = box("sweepTarget", this);
  steps_ = new QSpinBox(this);
  steps_->setObjectName("sweepSteps");
  steps_->setRange(kMinSweepSteps, kMaxSweepSteps);
  steps_->setFixedWidth(twips(1200));
  auto* form = new QFormLayout;
  form->addRow("Gain", gain_);
  form->addRow("From", from_);
  form->addRow("To", to_);
  form->addRow("Steps", steps_);
  form->addRow("Overshoot at most (%)", target_);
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
  connect(gain_, &QComboBox::currentIndexChanged, this, &SweepDialog::gainChosen);
  for (QLineEdit* b : {from_, to_, target_})
    connect(b, &QLineEdit::textChanged, this, &SweepDialog::update);
  connect(steps_, &QSpinBox::valueChanged, this, &SweepDialog::update);
  gainChosen();
}

// A gain chosen anew starts from its own default range.
void SweepDialog::gainChosen() {
  const SweptGain gain = gain_->currentIndex() == 1 ? SweptGain::Ki : SweptGain::Kp;
  const SweepForm f =
      defaultSweepForm(gain, gain == SweptGain::Kp ? setup_.kp : setup_.ki, setup_.separator);
  from_->setText(f.from);
  to_->setText(f.to);
  if (target_->text().isEmpty()) target_->setText(f.target);
  steps_->setValue(f.steps);
  update();
}

SweepForm SweepDialog::form() const {
  return {gain_->currentIndex() == 1 ? SweptGain::Ki : SweptGain::Kp, from_->text(), to_->text(),
          target_->text(), steps_->value()};
}

std::optional<SweepRequest> SweepDialog::request() const {
  return checkSweepForm(form(), setup_.separator).request;
}

void SweepDialog::update() {
  const SweepFormCheck check = checkSweepForm(form(), setup_.separator);
  start_->setEnabled(check.request.has_value());
  setTextColour(values_, check.request ? palette().color(QPalette::WindowText) : kProblemColour);
  values_->setText(check.request ? sweepValuesText(*check.request, setup_.testMs,
                                                   setup_.gainWriteMs, setup_.separator)
                                 : check.problem);
}

}  // namespace kestrune
