#pragma once
// The Current Loop's Gain Sweep dialog: which gain (Kp or Ki), from, to, how many steps and the
// overshoot target, with the values the sweep will run.

#include <optional>

#include "windows/current_loop/current_loop_sweep.h"
#include "windows/tuning/gain_sweep_dialog.h"

namespace kestrune {

// What the dialog is opened with: the gains in the boxes, how long one Test takes and how long
// putting a gain back.
struct SweepDialogSetup {
  float kp = 0, ki = 0;
  int testMs = 0, gainWriteMs = 0;
  QChar separator = '.';
};

class SweepDialog final : public GainSweepDialog {
  Q_OBJECT
 public:
  SweepDialog(const SweepDialogSetup& setup, QWidget* parent);

  // What Start stands for at the moment; nullopt while the texts have a problem.
  std::optional<SweepRequest> request() const;

 private:
  SweepDialogSetup setup_;
};

}  // namespace kestrune
