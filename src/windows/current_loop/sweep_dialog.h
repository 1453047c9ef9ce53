#pragma once
// The small dialog of the Current Loop's "Sweep..." button: which gain, from, to, how many
// steps and the overshoot target, with the values the sweep will run. Only its Start button
// starts the sweep; Enter in a box does nothing, so the drive never moves by a slip of a key.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

#include "windows/current_loop/current_loop_sweep.h"

namespace kestrune {

// What the dialog is opened with: the gains in the boxes, how long one Test takes and how long
// putting a gain back.
struct SweepDialogSetup {
  float kp = 0, ki = 0;
  int testMs = 0, gainWriteMs = 0;
  QChar separator = '.';
};

class SweepDialog final : public QDialog {
  Q_OBJECT
 public:
  SweepDialog(const SweepDialogSetup& setup, QWidget* parent);

  // What Start stands for at the moment; nullopt while the texts have a problem.
  std::optional<SweepRequest> request() const;

 private:
  void gainChosen();
  void update();
  SweepForm form() const;

  SweepDialogSetup setup_;
  QComboBox* gain_ = nullptr;
  QLineEdit *from_ = nullptr, *to_ = nullptr, *target_ = nullptr;
  QSpinBox* steps_ = nullptr;
  QLabel* values_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace kestrune
